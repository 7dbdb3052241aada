// Reads the query string of a REST request the way PostgREST does: the select tree, filters and
// logic trees, ordering and paging, at the top level and for each embedded resource. Whatever
// this grammar does not cover is refused with PGRST100 naming the part.
import { parseError } from "./errors";

export interface ColumnItem {
  kind: "column";
  name: string;
  alias?: string;
}

export interface EmbedItem {
  kind: "embed";
  name: string;
  alias?: string;
  hint?: string;
  inner: boolean;
  items: SelectItem[];
}

export type SelectItem = { kind: "star" } | ColumnItem | EmbedItem;

export const OPERATORS = [
  "eq",
  "neq",
  "gt",
  "gte",
  "lt",
  "lte",
  "like",
  "ilike",
  "in",
  "is",
  "cs",
  "cd",
] as const;
export type Operator = (typeof OPERATORS)[number];

export const IS_KEYWORDS = ["null", "true", "false", "unknown"] as const;
export type IsKeyword = (typeof IS_KEYWORDS)[number];

export type Operand =
  | { kind: "text"; text: string }
  | { kind: "list"; items: string[] }
  | { kind: "keyword"; keyword: IsKeyword };

export type Condition =
  | { kind: "compare"; column: string; negate: boolean; operator: Operator; operand: Operand }
  | { kind: "logic"; operator: "and" | "or"; negate: boolean; children: Condition[] };

export interface OrderTerm {
  column: string;
  /** A to-one embedded resource whose column orders the rows: order=author(name). */
  relation?: string;
  descending: boolean;
  nulls?: "first" | "last";
}

/** Filters, order and paging of one level: the top ("") or an embedded resource ("a.b"). */
export interface Scope {
  conditions: Condition[];
  order: OrderTerm[];
  limit?: number;
  offset?: number;
}

const NAME = /^[\p{L}\p{N}_$]+/u;

/** A position in one parameter's text. */
class Cursor {
  pos = 0;

  constructor(
    readonly text: string,
    private readonly part: string,
  ) {}

  get atEnd(): boolean {
    return this.pos >= this.text.length;
  }

  rest(): string {
    return this.text.slice(this.pos);
  }

  startsWith(token: string): boolean {
    return this.text.startsWith(token, this.pos);
  }

  eat(token: string): boolean {
    if (!this.startsWith(token)) return false;
    this.pos += token.length;
    return true;
  }

  fail(details: string): Error {
    return parseError(this.part, details);
  }

  expect(token: string): void {
    if (!this.eat(token)) throw this.fail(this.unexpected(`expecting "${token}"`));
  }

  unexpected(expecting: string): string {
    return this.atEnd
      ? `unexpected end of input, ${expecting}`
      : `unexpected "${this.text[this.pos]}" at position ${this.pos + 1}, ${expecting}`;
  }

  /** A bare name, or a double-quoted one (with \" and \\ escapes). */
  name(): string | undefined {
    if (this.startsWith('"')) return this.quoted();
    const match = NAME.exec(this.rest());
    if (!match) return undefined;
    this.pos += match[0].length;
    return match[0];
  }

  requireName(what: string): string {
    const name = this.name();
    if (name === undefined) throw this.fail(this.unexpected(`expecting ${what}`));
    return name;
  }

  quoted(): string {
    this.expect('"');
    let value = "";
    while (!this.atEnd) {
      const char = this.text[this.pos++];
      if (char === "\\" && !this.atEnd) value += this.text[this.pos++];
      else if (char === '"') return value;
      else value += char;
    }
    throw this.fail("unclosed double quote");
  }

  /** Up to (not including) the first of the stop characters at this level. */
  until(stops: string): string {
    const start = this.pos;
    while (!this.atEnd && !stops.includes(this.text[this.pos])) this.pos++;
    return this.text.slice(start, this.pos);
  }
}

// ---- select ----

const UNSUPPORTED_SELECT: Array<[token: string, what: string]> = [
  ["...", "spread embedding"],
  ["::", "casts"],
  ["->", "JSON paths"],
];

function refuseUnsupported(cursor: Cursor): void {
  for (const [token, what] of UNSUPPORTED_SELECT) {
    if (cursor.startsWith(token)) {
      throw cursor.fail(`"${token}" at position ${cursor.pos + 1}: ${what} are not supported`);
    }
  }
}

function selectItem(cursor: Cursor): SelectItem {
  if (cursor.eat("*")) return { kind: "star" };
  refuseUnsupported(cursor);
  let name = cursor.requireName("a column or resource name");
  let alias: string | undefined;
  if (cursor.startsWith(":") && !cursor.startsWith("::")) {
    cursor.eat(":");
    alias = name;
    refuseUnsupported(cursor);
    name = cursor.requireName("a column or resource name");
  }
  refuseUnsupported(cursor);
  let hint: string | undefined;
  let inner = false;
  let hinted = false;
  while (cursor.eat("!")) {
    const word = cursor.requireName("a hint after !");
    if (word === "inner" || word === "left") inner = word === "inner";
    else if (hint === undefined) hint = word;
    else throw cursor.fail(`more than one hint on "${name}"`);
    hinted = true;
  }
  if (cursor.eat("(")) {
    const items = selectList(cursor, ")");
    cursor.expect(")");
    if (items.length === 0) {
      throw cursor.fail(`"${name}()": aggregates and empty embeddings are not supported`);
    }
    return { kind: "embed", name, alias, hint, inner, items };
  }
  if (hinted) throw cursor.fail(`"!" after the column "${name}"`);
  return { kind: "column", name, alias };
}

function selectList(cursor: Cursor, closing: string | undefined): SelectItem[] {
  const items: SelectItem[] = [];
  if (closing !== undefined && cursor.startsWith(closing)) return items;
  for (;;) {
    items.push(selectItem(cursor));
    if (!cursor.eat(",")) break;
  }
  return items;
}

export function parseSelect(text: string): SelectItem[] {
  const cursor = new Cursor(text, `select parameter (${text})`);
  if (text === "") return [];
  const items = selectList(cursor, undefined);
  if (!cursor.atEnd) throw cursor.fail(cursor.unexpected('expecting "," or the end'));
  return items;
}

// ---- filters ----

function isOperator(word: string): word is Operator {
  return (OPERATORS as readonly string[]).includes(word);
}

function keyword(cursor: Cursor, text: string): IsKeyword {
  const word = text.toLowerCase();
  if (!(IS_KEYWORDS as readonly string[]).includes(word)) {
    throw cursor.fail(`"is" takes null, true, false or unknown, not "${text}"`);
  }
  return word as IsKeyword;
}

/** A parenthesised list of values, each bare or double-quoted: (a,"b,c"). */
function valueList(cursor: Cursor): string[] {
  cursor.expect("(");
  const items: string[] = [];
  if (cursor.eat(")")) return items;
  for (;;) {
    items.push(cursor.startsWith('"') ? cursor.quoted() : cursor.until(",)"));
    if (cursor.eat(")")) return items;
    cursor.expect(",");
  }
}

/** "[not.]operator.value" with the whole rest as the value (a single filter parameter). */
export function parseFilter(column: string, expression: string): Condition {
  const cursor = new Cursor(expression, `filter (${expression})`);
  const negate = cursor.eat("not.");
  const operator = cursor.until(".");
  if (operator.includes("(")) {
    throw cursor.fail(`operator modifiers such as "${operator}" are not supported`);
  }
  if (!isOperator(operator)) {
    throw cursor.fail(`unknown operator "${operator}"`);
  }
  cursor.expect(".");
  return { kind: "compare", column, negate, operator, operand: singleOperand(cursor, operator) };
}

function singleOperand(cursor: Cursor, operator: Operator): Operand {
  if (operator === "in") {
    const items = valueList(cursor);
    if (!cursor.atEnd) throw cursor.fail(cursor.unexpected("expecting the end after the list"));
    return { kind: "list", items };
  }
  if (operator === "is") return { kind: "keyword", keyword: keyword(cursor, cursor.rest()) };
  return { kind: "text", text: cursor.rest() };
}

/** A value inside a logic tree: quoted, an array literal {..}, or bare up to "," or ")". */
function treeValue(cursor: Cursor): string {
  if (cursor.startsWith('"')) return cursor.quoted();
  if (cursor.startsWith("{")) {
    const value = cursor.until("}");
    cursor.expect("}");
    return `${value}}`;
  }
  return cursor.until(",)");
}

function treeItem(cursor: Cursor): Condition {
  for (const operator of ["and", "or"] as const) {
    for (const negate of [false, true]) {
      const prefix = `${negate ? "not." : ""}${operator}`;
      if (cursor.startsWith(`${prefix}(`)) {
        cursor.eat(prefix);
        return { kind: "logic", operator, negate, children: treeChildren(cursor) };
      }
    }
  }
  const column = cursor.requireName("a column name");
  cursor.expect(".");
  const negate = cursor.eat("not.");
  const operator = cursor.until(".,)");
  if (!isOperator(operator)) throw cursor.fail(`unknown operator "${operator}" on "${column}"`);
  cursor.expect(".");
  let operand: Operand;
  if (operator === "in") operand = { kind: "list", items: valueList(cursor) };
  else if (operator === "is") {
    operand = { kind: "keyword", keyword: keyword(cursor, treeValue(cursor)) };
  } else operand = { kind: "text", text: treeValue(cursor) };
  return { kind: "compare", column, negate, operator, operand };
}

function treeChildren(cursor: Cursor): Condition[] {
  cursor.expect("(");
  const children: Condition[] = [];
  for (;;) {
    children.push(treeItem(cursor));
    if (cursor.eat(")")) return children;
    cursor.expect(",");
  }
}

/** or=(a.eq.1,and(b.gt.2,c.is.null)) and its and/not.or/not.and forms. */
export function parseLogicTree(
  operator: "and" | "or",
  negate: boolean,
  expression: string,
): Condition {
  const cursor = new Cursor(expression, `logic tree (${expression})`);
  const children = treeChildren(cursor);
  if (!cursor.atEnd) throw cursor.fail(cursor.unexpected("expecting the end of the tree"));
  return { kind: "logic", operator, negate, children };
}

// ---- order and paging ----

const ORDER_TERM =
  /^([\p{L}\p{N}_$]+)(?:\(([\p{L}\p{N}_$]+)\))?((?:\.(?:asc|desc|nullsfirst|nullslast))*)$/u;

export function parseOrder(text: string): OrderTerm[] {
  return text.split(",").map((term) => {
    const match = ORDER_TERM.exec(term);
    if (!match)
      throw parseError(
        `order (${text})`,
        `"${term}" is not column[.asc|.desc][.nullsfirst|.nullslast]`,
      );
    const [, first, inner, modifiers] = match;
    const words = modifiers.split(".").filter(Boolean);
    return {
      column: inner ?? first,
      relation: inner === undefined ? undefined : first,
      descending: words.includes("desc"),
      nulls: words.includes("nullsfirst")
        ? "first"
        : words.includes("nullslast")
          ? "last"
          : undefined,
    };
  });
}

export function parseCount(name: string, text: string): number {
  if (!/^\d+$/.test(text))
    throw parseError(`${name} (${text})`, `"${name}" must be a whole number`);
  return Number(text);
}

// ---- the whole query string ----

export interface QueryShape {
  select: SelectItem[];
  /** Keyed by embedding path: "" for the top, "alias" or "alias.inner" below. */
  scopes: Map<string, Scope>;
}

const PAGING = new Set(["order", "limit", "offset"]);

function scopeAt(scopes: Map<string, Scope>, path: string): Scope {
  let scope = scopes.get(path);
  if (!scope) {
    scope = { conditions: [], order: [] };
    scopes.set(path, scope);
  }
  return scope;
}

/** The select tree and every level's filters, order and paging; `reserved` parameters (such as
 *  on_conflict or a function's arguments) are left to the caller. */
export function parseQuery(params: URLSearchParams, reserved: ReadonlySet<string>): QueryShape {
  const scopes = new Map<string, Scope>([["", { conditions: [], order: [] }]]);
  for (const [key, value] of params) {
    if (key === "select" || reserved.has(key)) continue;
    const segments = key.split(".");
    const last = segments[segments.length - 1];
    if (PAGING.has(last)) {
      const scope = scopeAt(scopes, segments.slice(0, -1).join("."));
      if (last === "order") scope.order.push(...parseOrder(value));
      else scope[last as "limit" | "offset"] = parseCount(key, value);
    } else if (last === "or" || last === "and") {
      const negate = segments[segments.length - 2] === "not";
      const path = segments.slice(0, negate ? -2 : -1).join(".");
      scopeAt(scopes, path).conditions.push(parseLogicTree(last, negate, value));
    } else {
      const path = segments.slice(0, -1).join(".");
      scopeAt(scopes, path).conditions.push(parseFilter(last, value));
    }
  }
  return { select: parseSelect(params.get("select") ?? "*"), scopes };
}
