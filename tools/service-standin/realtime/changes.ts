// A change of a published table as the trigger recorded it, and who may receive it: for each
// subscriber the database decides, as that subscriber's role and claims, whether the row is
// visible (its policies) and which of the subscriber's row filters it passes. A DELETE carries
// only the old row's key, so, as at the hosted service, it is neither filtered nor checked
// against the policies: every subscriber whose role may read the table gets it.
import type { Database } from "../db/database";
import type { Row } from "../db/protocol";
import { asDatabaseCaller, type Caller } from "../identity";
import { ident } from "../rest/sql";
import { filterCondition, type RowFilter } from "./filters";

export type ChangeType = "INSERT" | "UPDATE" | "DELETE";

export interface Change {
  schema: string;
  table: string;
  type: ChangeType;
  record: Row | null;
  oldRecord: Row | null;
  keyColumns: string[];
  columns: Array<{ name: string; type: string }>;
  commitTimestamp: string;
}

export interface Binding {
  id: number;
  event: "*" | ChangeType;
  schema: string;
  /** Absent (or "*"): every published table of the schema. */
  table?: string;
  /** As the client sent it. */
  filter?: string;
  rowFilter?: RowFilter;
}

/** Takes the change out of the queue table; null when a reset already removed it. */
export async function takeChange(db: Database, id: string): Promise<Change | null> {
  const [row] = await db.admin(
    `DELETE FROM realtime.changes WHERE id = $1
     RETURNING schema_name, table_name, type, record, old_record, key_columns, columns,
       commit_timestamp`,
    [id],
  );
  if (!row) return null;
  return {
    schema: String(row.schema_name),
    table: String(row.table_name),
    type: row.type as ChangeType,
    record: row.record as Row | null,
    oldRecord: row.old_record as Row | null,
    keyColumns: row.key_columns as string[],
    columns: row.columns as Change["columns"],
    commitTimestamp: String(row.commit_timestamp),
  };
}

export function bindingMatches(binding: Binding, change: Change): boolean {
  return (
    binding.schema === change.schema &&
    (binding.table === undefined || binding.table === "*" || binding.table === change.table) &&
    (binding.event === "*" || binding.event === change.type)
  );
}

const relationName = (change: Pick<Change, "schema" | "table">) =>
  `${ident(change.schema)}.${ident(change.table)}`;

/** One statement answering "visible" and, per binding, whether the row passes its filter. */
function visibilityStatement(change: Change, bindings: Binding[]) {
  const values: unknown[] = [JSON.stringify(change.record)];
  const bind = (value: string) => {
    values.push(value);
    return `$${values.length}`;
  };
  const relation = relationName(change);
  const key = change.keyColumns
    .map((column) => `t.${ident(column)} = (s.r).${ident(column)}`)
    .join(" AND ");
  const passes = bindings.map(
    (binding, index) =>
      `${binding.rowFilter ? filterCondition(binding.rowFilter, "s.r", bind) : "true"} AS f${index}`,
  );
  const text = `SELECT EXISTS (SELECT 1 FROM ${relation} t WHERE ${key}) AS visible,
      ${passes.join(", ")}
    FROM (SELECT jsonb_populate_record(NULL::${relation}, $1::jsonb) AS r) s`;
  return { text, values };
}

/** The ids of `bindings` (all matching the change) through which the subscriber receives it. */
export async function receivingBindingIds(
  db: Database,
  change: Change,
  caller: Caller,
  bindings: Binding[],
): Promise<number[]> {
  const statement =
    change.type === "DELETE"
      ? {
          text: "SELECT has_table_privilege($1, 'SELECT') AS visible",
          values: [relationName(change)],
        }
      : visibilityStatement(change, bindings);
  let answer: Row | undefined;
  try {
    const result = await db.run({
      ...asDatabaseCaller(caller),
      statements: [statement],
      readOnly: true,
    });
    answer = result.rows[0][0];
  } catch {
    // A row the subscriber may not read, or a value its filter cannot compare: nothing to send.
    return [];
  }
  if (answer?.visible !== true) return [];
  if (change.type === "DELETE") return bindings.map((binding) => binding.id);
  return bindings.filter((_, index) => answer[`f${index}`] === true).map((binding) => binding.id);
}

/** What the client receives as the change's data. */
export function changeData(change: Change): Record<string, unknown> {
  return {
    schema: change.schema,
    table: change.table,
    commit_timestamp: change.commitTimestamp,
    type: change.type,
    columns: change.columns,
    errors: null,
    ...(change.type === "DELETE" ? {} : { record: change.record }),
    ...(change.type === "INSERT" ? {} : { old_record: change.oldRecord }),
  };
}

/** Checks a subscription's table and filter before the join is answered; answers the problem,
 *  or null. */
export async function subscriptionProblem(db: Database, binding: Binding): Promise<string | null> {
  const table = binding.table === undefined || binding.table === "*" ? null : binding.table;
  if (table === null) {
    return binding.rowFilter ? "A filter needs a table" : null;
  }
  const [published] = await db.admin("SELECT realtime.is_published($1, $2) AS published", [
    binding.schema,
    table,
  ]);
  if (published?.published !== true) {
    return `The table ${binding.schema}.${table} does not report its changes`;
  }
  if (!binding.rowFilter) return null;
  const values: unknown[] = [];
  const condition = filterCondition(binding.rowFilter, "s.r", (value) => {
    values.push(value);
    return `$${values.length}`;
  });
  const relation = relationName({ schema: binding.schema, table });
  try {
    await db.admin(
      `SELECT ${condition} FROM (SELECT jsonb_populate_record(NULL::${relation}, '{}') AS r) s`,
      values,
    );
    return null;
  } catch (error) {
    return `Filter "${binding.filter}": ${(error as Error).message}`;
  }
}
