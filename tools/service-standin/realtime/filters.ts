// The row filter of a postgres_changes subscription, "column=operator.value" as the hosted service
// reads it, and its SQL over the changed row. Values are bound parameters; Postgres casts them to
// the column's type, so "=eq.7" compares numbers and "=eq.<uuid>" identifiers.
import { ident } from "../rest/sql";

const OPERATORS = {
  eq: "=",
  neq: "<>",
  lt: "<",
  lte: "<=",
  gt: ">",
  gte: ">=",
  in: "IN",
} as const;

type Operator = keyof typeof OPERATORS;

export interface RowFilter {
  column: string;
  operator: Operator;
  /** One value, or the list of "in". */
  values: string[];
}

const isOperator = (name: string): name is Operator => Object.hasOwn(OPERATORS, name);

function listValues(text: string): string[] | null {
  const inner = /^\((.*)\)$/.exec(text)?.[1];
  if (inner === undefined || inner.trim() === "") return null;
  return inner.split(",").map((value) => value.trim().replace(/^"(.*)"$/, "$1"));
}

/** The filter, or a text saying why it cannot be read. */
export function parseRowFilter(text: string): RowFilter | string {
  const match = /^([^=]+)=([a-z]+)\.(.*)$/s.exec(text);
  if (!match) return `Filter "${text}" is not of the form column=operator.value`;
  const [, column, operator, value] = match;
  if (!isOperator(operator)) return `Filter "${text}" uses the unknown operator "${operator}"`;
  if (operator !== "in") return { column, operator, values: [value] };
  const values = listValues(value);
  return values ? { column, operator, values } : `Filter "${text}" needs a list: in.(a,b)`;
}

/** The filter as a condition on `row` (a record expression); `bind` adds a parameter and answers
 *  its placeholder. */
export function filterCondition(
  filter: RowFilter,
  row: string,
  bind: (value: string) => string,
): string {
  const column = `(${row}).${ident(filter.column)}`;
  if (filter.operator === "in") return `${column} IN (${filter.values.map(bind).join(", ")})`;
  return `${column} ${OPERATORS[filter.operator]} ${bind(filter.values[0])}`;
}
