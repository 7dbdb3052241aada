// Look-ups of a fixed table by a key from outside (an address, a link, a prop): only the table's
// own keys count, never a name every object inherits ("constructor", "__proto__", "toString").

/** The value `table` holds under its own key `key`, or undefined. */
export function ownValue<V>(table: Readonly<Record<string, V>>, key: string): V | undefined {
  return Object.hasOwn(table, key) ? table[key] : undefined;
}
