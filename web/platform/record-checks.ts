// Checks for records read from the hosted service: a list or map keeps only the entries of the
// expected shape, and dropping any logs one line naming the record, so that one malformed entry
// never reaches a render.

/** A test that a value has the shape `T`. */
export type Shape<T> = (value: unknown) => value is T;

export const isPlainObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

export const isText = (value: unknown): value is string => typeof value === "string";

export const isTextOrNone = (value: unknown): value is string | null | undefined =>
  value == null || typeof value === "string";

export const isFiniteNumber = (value: unknown): value is number =>
  typeof value === "number" && Number.isFinite(value);

export const isNumberOrNone = (value: unknown): value is number | null | undefined =>
  value == null || isFiniteNumber(value);

/** The shape of a plain object whose named fields pass their tests; the fields not named are the
 *  ones no reader relies on. */
export function objectShape<T>(fields: { [K in keyof T]?: (value: unknown) => boolean }): Shape<T> {
  const checks = Object.entries(fields) as Array<[string, (value: unknown) => boolean]>;
  return (value: unknown): value is T =>
    isPlainObject(value) && checks.every(([name, check]) => check(value[name]));
}

function reportDropped(record: string, dropped: number, total: number): void {
  if (dropped > 0) {
    console.warn(`[records] ${record}: dropped ${dropped} of ${total} malformed entries`);
  }
}

/** The entries of `list` that have `shape`, in order; anything but an array gives none. */
export function wellFormedEntries<T>(list: unknown, shape: Shape<T>, record: string): T[] {
  if (!Array.isArray(list)) return [];
  const kept = list.filter(shape);
  reportDropped(record, list.length - kept.length, list.length);
  return kept;
}

/** The fields of `map` whose value has `shape`; anything but a plain object gives none. */
export function wellFormedFields<T>(
  map: unknown,
  shape: Shape<T>,
  record: string,
): Record<string, T> {
  if (!isPlainObject(map)) return {};
  const entries = Object.entries(map);
  const kept = entries.filter(([, value]) => shape(value));
  reportDropped(record, entries.length - kept.length, entries.length);
  return Object.fromEntries(kept) as Record<string, T>;
}
