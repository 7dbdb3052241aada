// The hosted tables the app reads and writes, with their column defaults, keys and owner column.
import { randomUUID } from "node:crypto";

export type Row = Record<string, unknown>;

export interface ColumnSpec {
  /** The value a new row gets when the insert leaves the column out. */
  fallback?: (nowIso: string) => unknown;
  required?: boolean;
}

export interface TableSpec {
  name: string;
  columns: Record<string, ColumnSpec>;
  /** Column sets that identify at most one row each; the first is the primary key. */
  unique: string[][];
  /** The column that names the owning user; row access is limited to that user. */
  ownerColumn: string;
}

const value =
  (fixed: unknown): ColumnSpec["fallback"] =>
  () =>
    fixed;

export const USER_SETTINGS: TableSpec = {
  name: "user_settings",
  ownerColumn: "user_id",
  unique: [["user_id"], ["username"]],
  columns: {
    user_id: { required: true },
    updated_at: { fallback: (now) => now },
    auto_transcribe: { fallback: value(true) },
    audio_storage_mode: { fallback: value("cloud_and_local") },
    display_name: { fallback: value(null) },
    username: { fallback: value(null) },
    chat_model: { fallback: value("auto") },
    summary_model: { fallback: value("auto") },
    summary_language: { fallback: value("Auto") },
    system_language: { fallback: value("system") },
    default_task_provider: { fallback: value(null) },
    vocabulary: { fallback: value(null) },
    auto_share_meeting_notes: { fallback: value(false) },
    brimwatch_enabled: { fallback: value(false) },
    theme_mode: { fallback: value("system") },
    silence_timeout_min: { fallback: value(10) },
    notify_calendar_events_desktop: { fallback: value(false) },
    notify_tasks: { fallback: value(true) },
    notify_meeting_start: { fallback: value(true) },
    auto_stop_on_meeting_end: { fallback: value(true) },
    auto_record_on_meeting_start: { fallback: value(false) },
    auto_stop_immediately_on_meeting_end: { fallback: value(false) },
  },
};

export const DEVICES: TableSpec = {
  name: "devices",
  ownerColumn: "user_id",
  unique: [["id"]],
  columns: {
    id: { fallback: () => randomUUID() },
    user_id: { required: true },
    name: { fallback: value(null) },
    created_at: { fallback: (now) => now },
  },
};

export const TABLE_SPECS: readonly TableSpec[] = [USER_SETTINGS, DEVICES];

export class TableError extends Error {
  constructor(
    readonly code: string,
    message: string,
  ) {
    super(message);
  }
}

export class Tables {
  private readonly rows = new Map<string, Row[]>();

  constructor(private readonly specs: readonly TableSpec[] = TABLE_SPECS) {
    this.clear();
  }

  spec(name: string): TableSpec | undefined {
    return this.specs.find((spec) => spec.name === name);
  }

  all(name: string): Row[] {
    return this.rows.get(name) ?? [];
  }

  /** A complete row from the given columns and the table's fallbacks; unknown columns and
   *  missing required ones are refused. */
  complete(spec: TableSpec, given: Row, nowIso: string): Row {
    for (const column of Object.keys(given)) {
      if (!(column in spec.columns)) {
        throw new TableError(
          "PGRST204",
          `Could not find the '${column}' column of '${spec.name}' in the schema cache`,
        );
      }
    }
    const row: Row = {};
    for (const [column, columnSpec] of Object.entries(spec.columns)) {
      if (column in given) row[column] = given[column];
      else if (columnSpec.required) {
        throw new TableError(
          "23502",
          `null value in column "${column}" of relation "${spec.name}" violates not-null constraint`,
        );
      } else row[column] = columnSpec.fallback?.(nowIso) ?? null;
    }
    return row;
  }

  /** The stored row that shares a unique column set with `row` (other than `except`). */
  conflicting(spec: TableSpec, row: Row, columns: string[], except?: Row): Row | undefined {
    return this.all(spec.name).find(
      (stored) =>
        stored !== except &&
        columns.every((column) => row[column] !== null && stored[column] === row[column]),
    );
  }

  /** Refuses a row that would break one of the table's unique column sets. */
  checkUnique(spec: TableSpec, row: Row, except?: Row): void {
    for (const columns of spec.unique) {
      if (this.conflicting(spec, row, columns, except)) {
        throw new TableError(
          "23505",
          `duplicate key value violates unique constraint "${spec.name}_${columns.join("_")}_key"`,
        );
      }
    }
  }

  add(spec: TableSpec, row: Row): void {
    this.checkUnique(spec, row);
    this.all(spec.name).push(row);
  }

  remove(spec: TableSpec, doomed: Set<Row>): void {
    this.rows.set(
      spec.name,
      this.all(spec.name).filter((row) => !doomed.has(row)),
    );
  }

  /** Copies of the table's rows, for `restore`. */
  snapshot(spec: TableSpec): Row[] {
    return this.all(spec.name).map((row) => ({ ...row }));
  }

  restore(spec: TableSpec, rows: Row[]): void {
    this.rows.set(spec.name, rows);
  }

  clear(): void {
    for (const spec of this.specs) this.rows.set(spec.name, []);
  }
}
