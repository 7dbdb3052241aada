// The names the REST layer may use: tables, views, their columns and foreign keys, and the
// functions of the exposed schema, read from the database (standin.catalogue()).
import type { Database } from "../db/database";
import { restError } from "./errors";

export const EXPOSED_SCHEMA = "public";

export interface Column {
  name: string;
  /** The SQL type as format_type() spells it. */
  type: string;
}

export interface Relation {
  name: string;
  columns: Column[];
  primaryKey: string[];
  uniqueKeys: string[][];
}

interface ForeignKey {
  name: string;
  table: string;
  columns: string[];
  foreignTable: string;
  foreignColumns: string[];
}

export interface DbFunction {
  name: string;
  arguments: Array<Column & { hasDefault: boolean }>;
  resultColumns: Column[];
  returnsSet: boolean;
  returnKind: "void" | "scalar" | "composite" | "relation";
  returnRelation: string | null;
  readOnly: boolean;
}

/** How an embedded relation joins its parent: pairs of (parent column, embedded column). */
export interface Relationship {
  constraint: string;
  target: string;
  toOne: boolean;
  joins: Array<[parent: string, embedded: string]>;
}

interface CatalogueData {
  relations: Relation[];
  foreignKeys: ForeignKey[];
  functions: DbFunction[];
}

const sameColumns = (a: string[], b: string[]) =>
  a.length === b.length && a.every((column) => b.includes(column));

export class Catalogue {
  private constructor(private readonly data: CatalogueData) {}

  static async load(database: Database): Promise<Catalogue> {
    const [row] = await database.admin("SELECT standin.catalogue() AS catalogue");
    return new Catalogue(row.catalogue as CatalogueData);
  }

  static loadSync(database: Database): Catalogue {
    const [row] = database.adminSync("SELECT standin.catalogue() AS catalogue");
    return new Catalogue(row.catalogue as CatalogueData);
  }

  relation(name: string): Relation | undefined {
    return this.data.relations.find((relation) => relation.name === name);
  }

  requireRelation(name: string): Relation {
    const relation = this.relation(name);
    if (!relation) {
      throw restError(
        404,
        "PGRST205",
        `Could not find the table '${EXPOSED_SCHEMA}.${name}' in the schema cache`,
      );
    }
    return relation;
  }

  functions(name: string): DbFunction[] {
    return this.data.functions.filter((candidate) => candidate.name === name);
  }

  /** The relationships by which `parent` may embed `target`, narrowed by a hint (a foreign key's
   *  name or one of its columns); exactly one must remain. */
  relationship(parent: string, target: string, hint: string | undefined): Relationship {
    const candidates: Relationship[] = [];
    for (const key of this.data.foreignKeys) {
      if (hint !== undefined && key.name !== hint && !key.columns.includes(hint)) continue;
      if (key.table === parent && key.foreignTable === target) {
        candidates.push({
          constraint: key.name,
          target,
          toOne: true,
          joins: key.columns.map((column, index) => [column, key.foreignColumns[index]]),
        });
      }
      if (key.foreignTable === parent && key.table === target) {
        const unique = this.relation(target)?.uniqueKeys.some((columns) =>
          sameColumns(columns, key.columns),
        );
        candidates.push({
          constraint: key.name,
          target,
          toOne: unique ?? false,
          joins: key.foreignColumns.map((column, index) => [column, key.columns[index]]),
        });
      }
    }
    if (candidates.length === 0) {
      throw restError(
        400,
        "PGRST200",
        `Could not find a relationship between '${parent}' and '${target}' in the schema cache`,
      );
    }
    if (candidates.length > 1) {
      throw restError(
        300,
        "PGRST201",
        `Could not embed because more than one relationship was found for '${parent}' and '${target}'`,
        candidates.map((candidate) => candidate.constraint).join(", "),
        `Try changing '${target}' to one of: ${candidates
          .map((candidate) => `'${target}!${candidate.constraint}'`)
          .join(", ")}`,
      );
    }
    return candidates[0];
  }
}
