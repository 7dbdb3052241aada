// Turns a parsed REST request into one SQL statement. Names are checked against the catalogue and
// quoted; every value the client sent is a bound parameter. Each statement answers one row with
// "total" (the exact count, when asked), "page_total" (rows in the answer) and "body" (JSON).
import { restError } from "./errors";
import type { Catalogue, Column, DbFunction, Relation } from "./catalogue";
import { EXPOSED_SCHEMA } from "./catalogue";
import type { Condition, EmbedItem, OrderTerm, QueryShape, Scope, SelectItem } from "./parse";
import { parseError } from "./errors";

export const ident = (name: string) => `"${name.replaceAll('"', '""')}"`;
export const qualified = (name: string) => `${ident(EXPOSED_SCHEMA)}.${ident(name)}`;

export type JsonRow = Record<string, unknown>;

/** What rows come from: a table or view, or a function call, with the columns they have. */
export interface RowSource {
  /** The name in error messages: the table's or the function's. */
  label: string;
  /** The FROM expression. */
  from: string;
  columns: Column[];
  /** The relation whose foreign keys embedding follows; null for rows without one. */
  relation: string | null;
}

export function relationSource(relation: Relation): RowSource {
  return {
    label: relation.name,
    from: qualified(relation.name),
    columns: relation.columns,
    relation: relation.name,
  };
}

interface BuiltEmbed {
  key: string;
  toOne: boolean;
  inner: boolean;
  /** The embedded JSON value: an object (or null) or an array. */
  value: string;
  /** True when at least one embedded row matches (for !inner and rel=is.null). */
  exists: string;
  target: Relation;
  /** The value of one of the embedded row's columns, for ordering by a to-one embedding. */
  columnValue: (column: string) => string;
  /** The parent's columns the join reads. */
  parentColumns: string[];
}

interface BuiltLevel {
  list: string;
  /** The source's own columns the level reads: what a write must return for it. */
  columns: Set<string>;
  where: string[];
  order: string;
  paging: string;
}

const COMPARISONS: Record<string, string> = {
  eq: "=",
  neq: "<>",
  gt: ">",
  gte: ">=",
  lt: "<",
  lte: "<=",
  like: "LIKE",
  ilike: "ILIKE",
  cs: "@>",
  cd: "<@",
};

const whereClause = (conditions: string[]) =>
  conditions.length > 0 ? ` WHERE ${conditions.join(" AND ")}` : "";

export class StatementBuilder {
  readonly values: unknown[] = [];
  private aliases = 0;
  private readonly usedScopes = new Set<string>();

  constructor(
    private readonly catalogue: Catalogue,
    private readonly shape: QueryShape,
  ) {}

  param(value: unknown): string {
    this.values.push(value);
    return `$${this.values.length}`;
  }

  alias(): string {
    return ident(`_${this.aliases++}`);
  }

  private scope(path: string): Scope {
    this.usedScopes.add(path);
    return this.shape.scopes.get(path) ?? { conditions: [], order: [] };
  }

  /** Filters or paging aimed at an embedding the select does not have. */
  checkScopesUsed(): void {
    for (const path of this.shape.scopes.keys()) {
      if (!this.usedScopes.has(path)) {
        throw restError(
          400,
          "PGRST108",
          `'${path}' is not an embedded resource in this request`,
          null,
          `Verify that '${path}' is included in the 'select' query parameter.`,
        );
      }
    }
  }

  private column(source: RowSource, name: string): Column {
    const column = source.columns.find((candidate) => candidate.name === name);
    if (!column) throw restError(400, "42703", `column ${source.label}.${name} does not exist`);
    return column;
  }

  /** Columns of a body or a columns= list; an unknown one is PostgREST's PGRST204. */
  requireColumns(relation: Relation, names: string[]): void {
    for (const name of names) {
      if (!relation.columns.some((column) => column.name === name)) {
        throw restError(
          400,
          "PGRST204",
          `Could not find the '${name}' column of '${relation.name}' in the schema cache`,
        );
      }
    }
  }

  private embed(source: RowSource, parentAlias: string, item: EmbedItem, path: string) {
    if (source.relation === null) {
      throw restError(
        400,
        "PGRST200",
        `Could not find a relationship between '${source.label}' and '${item.name}' in the schema cache`,
      );
    }
    const relationship = this.catalogue.relationship(source.relation, item.name, item.hint);
    const target = this.catalogue.requireRelation(item.name);
    const alias = this.alias();
    const join = relationship.joins.map(
      ([parent, embedded]) => `${alias}.${ident(embedded)} = ${parentAlias}.${ident(parent)}`,
    );
    const child = this.level(relationSource(target), alias, item.items, path, true);
    const from = `FROM ${qualified(target.name)} AS ${alias}${whereClause([...join, ...child.where])}`;
    const row = this.alias();
    const value = relationship.toOne
      ? `(SELECT row_to_json(${row}) FROM (SELECT ${child.list} ${from} LIMIT 1) AS ${row})`
      : `COALESCE((SELECT json_agg(${row}) FROM (SELECT ${child.list} ${from}${child.order}${child.paging}) AS ${row}), '[]')`;
    return {
      toOne: relationship.toOne,
      inner: item.inner,
      value,
      exists: `EXISTS (SELECT 1 ${from})`,
      target,
      columnValue: (column: string) => `(SELECT ${alias}.${ident(column)} ${from} LIMIT 1)`,
      parentColumns: relationship.joins.map(([parent]) => parent),
    };
  }

  /** One level of the select tree: its output columns, conditions, order and paging. */
  level(
    source: RowSource,
    alias: string,
    items: SelectItem[],
    path: string,
    withConditions: boolean,
  ): BuiltLevel {
    const scope = this.scope(path);
    const embeds: BuiltEmbed[] = [];
    const list: string[] = [];
    const columns = new Set<string>();
    for (const item of items) {
      if (item.kind === "star") {
        for (const column of source.columns) {
          list.push(`${alias}.${ident(column.name)} AS ${ident(column.name)}`);
          columns.add(column.name);
        }
      } else if (item.kind === "column") {
        const column = this.column(source, item.name);
        list.push(`${alias}.${ident(column.name)} AS ${ident(item.alias ?? item.name)}`);
        columns.add(column.name);
      } else {
        const key = item.alias ?? item.name;
        const built = { key, ...this.embed(source, alias, item, path ? `${path}.${key}` : key) };
        embeds.push(built);
        list.push(`${built.value} AS ${ident(key)}`);
        built.parentColumns.forEach((name) => columns.add(name));
      }
    }
    const where = withConditions
      ? [
          ...scope.conditions.map((condition) => this.condition(condition, source, alias, embeds)),
          ...embeds.filter((embed) => embed.inner).map((embed) => embed.exists),
        ]
      : [];
    const order = scope.order.map((term) => this.orderTerm(term, source, alias, embeds));
    const paging = [
      scope.limit === undefined ? "" : ` LIMIT ${this.param(scope.limit)}`,
      scope.offset === undefined ? "" : ` OFFSET ${this.param(scope.offset)}`,
    ].join("");
    return {
      list: list.join(", "),
      columns,
      where,
      order: order.length > 0 ? ` ORDER BY ${order.join(", ")}` : "",
      paging,
    };
  }

  /** The top level's conditions alone, for the WHERE of an update or delete. */
  conditions(source: RowSource, alias: string): string {
    const scope = this.scope("");
    return whereClause(
      scope.conditions.map((condition) => this.condition(condition, source, alias, [])),
    );
  }

  private condition(
    condition: Condition,
    source: RowSource,
    alias: string,
    embeds: BuiltEmbed[],
  ): string {
    if (condition.kind === "logic") {
      const joined = condition.children
        .map((child) => this.condition(child, source, alias, embeds))
        .join(condition.operator === "and" ? " AND " : " OR ");
      return condition.negate ? `NOT (${joined})` : `(${joined})`;
    }
    const embed = embeds.find((candidate) => candidate.key === condition.column);
    if (embed) {
      const { operator, operand } = condition;
      if (operator !== "is" || operand.kind !== "keyword" || operand.keyword !== "null") {
        throw parseError(
          `filter (${condition.column})`,
          `an embedded resource can only be filtered with is.null or not.is.null`,
        );
      }
      return condition.negate ? embed.exists : `NOT ${embed.exists}`;
    }
    const column = `${alias}.${ident(this.column(source, condition.column).name)}`;
    const { operand } = condition;
    let test: string;
    if (operand.kind === "keyword") test = `${column} IS ${operand.keyword.toUpperCase()}`;
    else if (operand.kind === "list") test = `${column} = ANY(${this.param(operand.items)})`;
    else {
      const text =
        condition.operator === "like" || condition.operator === "ilike"
          ? operand.text.replaceAll("*", "%")
          : operand.text;
      test = `${column} ${COMPARISONS[condition.operator]} ${this.param(text)}`;
    }
    return condition.negate ? `NOT (${test})` : test;
  }

  private orderTerm(
    term: OrderTerm,
    source: RowSource,
    alias: string,
    embeds: BuiltEmbed[],
  ): string {
    let value: string;
    if (term.relation === undefined) {
      value = `${alias}.${ident(this.column(source, term.column).name)}`;
    } else {
      const embed = embeds.find((candidate) => candidate.key === term.relation);
      if (!embed) {
        throw restError(
          400,
          "PGRST108",
          `'${term.relation}' is not an embedded resource in this request`,
        );
      }
      if (!embed.toOne) {
        throw restError(
          400,
          "PGRST118",
          `A related order on '${term.relation}' is not possible`,
          `'${term.relation}' is not a to-one relationship`,
        );
      }
      value = embed.columnValue(this.column(relationSource(embed.target), term.column).name);
    }
    const direction = term.descending ? "DESC" : "ASC";
    const nulls = term.nulls ? ` NULLS ${term.nulls.toUpperCase()}` : "";
    return `${value} ${direction}${nulls}`;
  }

  /** A read: the page of rows as JSON, and the exact count over all matching rows when asked. */
  read(source: RowSource, count: boolean): string {
    const alias = this.alias();
    const level = this.level(source, alias, this.shape.select, "", true);
    const from = `FROM ${source.from} AS ${alias}${whereClause(level.where)}`;
    const total = count ? `(SELECT count(*) ${from})` : "NULL::bigint";
    const row = this.alias();
    return (
      `SELECT ${total} AS total, count(${row}) AS page_total, ` +
      `coalesce(json_agg(${row}), '[]')::text AS body ` +
      `FROM (SELECT ${level.list} ${from}${level.order}${level.paging}) AS ${row}`
    );
  }

  /** Wraps an insert, update or delete (whose target is aliased `alias`) so that it answers the
   *  changed rows through the select tree, or only their number. Like PostgREST, it returns only
   *  the columns the select reads, so that a column the caller may not read can still be
   *  written. */
  private mutation(source: RowSource, alias: string, text: string, represent: boolean): string {
    if (!represent) {
      return (
        `WITH "_changed" AS (${text} RETURNING 1) ` +
        `SELECT NULL::bigint AS total, count(*) AS page_total, NULL::text AS body FROM "_changed"`
      );
    }
    const level = this.level(source, alias, this.shape.select, "", false);
    const returned = [...level.columns].map((name) => `${alias}.${ident(name)}`).join(", ");
    const row = this.alias();
    return (
      `WITH "_changed" AS (${text} RETURNING ${returned || "1"}) ` +
      `SELECT NULL::bigint AS total, count(${row}) AS page_total, ` +
      `coalesce(json_agg(${row}), '[]')::text AS body ` +
      `FROM (SELECT ${level.list} FROM "_changed" AS ${alias}) AS ${row}`
    );
  }

  private fieldOf(relation: Relation, rowParam: string, column: string): string {
    return `(json_populate_record(NULL::${qualified(relation.name)}, ${rowParam}::json)).${ident(column)}`;
  }

  insert(
    relation: Relation,
    rows: JsonRow[],
    columns: string[],
    options: {
      missingDefault: boolean;
      conflict?: { columns: string[]; resolution: "merge" | "ignore" };
      represent: boolean;
    },
  ): string {
    const alias = this.alias();
    const table = `${qualified(relation.name)} AS ${alias}`;
    let text: string;
    if (columns.length === 0) {
      if (rows.length !== 1) {
        throw restError(400, "PGRST102", "Empty or invalid json", "Rows without columns");
      }
      text = `INSERT INTO ${table} DEFAULT VALUES`;
    } else {
      const tuples = rows.map((row) => {
        const rowParam = this.param(JSON.stringify(row));
        const cells = columns.map((column) =>
          Object.hasOwn(row, column)
            ? this.fieldOf(relation, rowParam, column)
            : options.missingDefault
              ? "DEFAULT"
              : "NULL",
        );
        return `(${cells.join(", ")})`;
      });
      text = `INSERT INTO ${table} (${columns.map(ident).join(", ")}) VALUES ${tuples.join(", ")}`;
    }
    if (options.conflict) {
      const target = options.conflict.columns.map(ident).join(", ");
      const action =
        options.conflict.resolution === "ignore" || columns.length === 0
          ? "NOTHING"
          : `UPDATE SET ${columns.map((column) => `${ident(column)} = EXCLUDED.${ident(column)}`).join(", ")}`;
      text += ` ON CONFLICT (${target}) DO ${action}`;
    }
    return this.mutation(relationSource(relation), alias, text, options.represent);
  }

  update(relation: Relation, patch: JsonRow, represent: boolean): string {
    const columns = Object.keys(patch);
    if (columns.length === 0) {
      // Nothing to change: PostgREST answers as if no row matched.
      return `SELECT NULL::bigint AS total, 0 AS page_total, '[]'::text AS body`;
    }
    const alias = this.alias();
    const source = relationSource(relation);
    const where = this.conditions(source, alias);
    const rowParam = this.param(JSON.stringify(patch));
    const assignments = columns.map(
      (column) => `${ident(column)} = ${this.fieldOf(relation, rowParam, column)}`,
    );
    const text = `UPDATE ${qualified(relation.name)} AS ${alias} SET ${assignments.join(", ")}${where}`;
    return this.mutation(source, alias, text, represent);
  }

  delete(relation: Relation, represent: boolean): string {
    const alias = this.alias();
    const source = relationSource(relation);
    const text = `DELETE FROM ${qualified(relation.name)} AS ${alias}${this.conditions(source, alias)}`;
    return this.mutation(source, alias, text, represent);
  }

  /** A call of the function with named arguments, each cast to its declared type. Arguments
   *  from a query string are text; from a JSON body, JSON values. */
  call(fn: DbFunction, args: Record<string, unknown>, fromText: boolean): string {
    const list = fn.arguments
      .filter((argument) => Object.hasOwn(args, argument.name))
      .map((argument) => {
        const value = args[argument.name];
        const isJson = argument.type === "json" || argument.type === "jsonb";
        const bound =
          fromText ||
          value === null ||
          (!isJson && (typeof value !== "object" || Array.isArray(value)))
            ? value
            : JSON.stringify(value);
        return `${ident(argument.name)} => ${this.param(bound)}::${argument.type}`;
      });
    return `${qualified(fn.name)}(${list.join(", ")})`;
  }

  /** A remote procedure call: set-returning functions read like tables (select, filters,
   *  order, paging); others answer their value. */
  rpc(fn: DbFunction, args: Record<string, unknown>, fromText: boolean, count: boolean): string {
    const call = this.call(fn, args, fromText);
    const row = this.alias();
    if (fn.returnKind === "void") {
      return `SELECT NULL::bigint AS total, 0 AS page_total, NULL::text AS body FROM (SELECT ${call}) AS ${row}`;
    }
    if (!fn.returnsSet) {
      const value = fn.returnKind === "scalar" ? `to_json(${call})` : `to_json(${row})`;
      const from = fn.returnKind === "scalar" ? "" : ` FROM ${call} AS ${row}`;
      return `SELECT NULL::bigint AS total, 1 AS page_total, ${value}::text AS body${from}`;
    }
    if (fn.returnKind === "scalar") {
      return (
        `SELECT NULL::bigint AS total, count(*) AS page_total, ` +
        `coalesce(json_agg(${row}.value), '[]')::text AS body FROM ${call} AS ${row}(value)`
      );
    }
    const relation = fn.returnRelation ? this.catalogue.relation(fn.returnRelation) : undefined;
    return this.read(
      {
        label: fn.name,
        from: call,
        columns: relation?.columns ?? fn.resultColumns,
        relation: relation?.name ?? null,
      },
      count,
    );
  }
}
