// The table service (/rest/v1/:table) with the PostgREST conventions supabase-js relies on:
// column selection, filters, ordering, paging, exact counts, insert, upsert on a conflict target,
// update and delete. Every row belongs to the user named in its owner column, and a caller sees,
// writes and removes only rows of its own.
import {
  empty,
  header,
  HttpError,
  isRecord,
  json,
  readJson,
  type StandinRequest,
  type StandinResponse,
} from "./http";
import { identifyCaller, type Caller } from "./identity";
import type { StandinState } from "./state";
import { TableError, type Row, type TableSpec } from "./tables";

export const REST_PREFIX = "/rest/v1";
const RESERVED_PARAMS = new Set(["select", "order", "limit", "offset", "on_conflict", "columns"]);
const SINGLE_OBJECT = "application/vnd.pgrst.object+json";

function restError(status: number, code: string, message: string, details: string | null = null) {
  return new HttpError(status, { code, details, hint: null, message });
}

function rowSecurityError(caller: Caller, table: string): HttpError {
  return restError(
    caller.role === "anon" ? 401 : 403,
    "42501",
    `new row violates row-level security policy for table "${table}"`,
  );
}

function preferences(request: StandinRequest): Set<string> {
  const text = header(request, "prefer") ?? "";
  return new Set(
    text
      .split(",")
      .map((token) => token.trim())
      .filter(Boolean),
  );
}

function ownedBy(caller: Caller, spec: TableSpec, row: Row): boolean {
  return caller.role === "authenticated" && row[spec.ownerColumn] === caller.claims.sub;
}

type Filter = (row: Row) => boolean;

function checkColumn(spec: TableSpec, column: string): void {
  if (!(column in spec.columns)) {
    throw restError(400, "42703", `column ${spec.name}.${column} does not exist`);
  }
}

function sameValue(stored: unknown, text: string): boolean {
  return stored !== null && stored !== undefined && String(stored) === text;
}

function compare(stored: unknown, text: string): number | null {
  if (stored === null || stored === undefined) return null;
  if (typeof stored === "number") return stored - Number(text);
  const value = String(stored);
  return value < text ? -1 : value > text ? 1 : 0;
}

function parseFilter(spec: TableSpec, column: string, expression: string): Filter {
  checkColumn(spec, column);
  const dot = expression.indexOf(".");
  const operator = dot === -1 ? expression : expression.slice(0, dot);
  const operand = dot === -1 ? "" : expression.slice(dot + 1);
  const ordered =
    (test: (difference: number) => boolean): Filter =>
    (row) => {
      const difference = compare(row[column], operand);
      return difference !== null && test(difference);
    };
  switch (operator) {
    case "eq":
      return (row) => sameValue(row[column], operand);
    case "neq":
      return (row) => !sameValue(row[column], operand);
    case "gt":
      return ordered((d) => d > 0);
    case "gte":
      return ordered((d) => d >= 0);
    case "lt":
      return ordered((d) => d < 0);
    case "lte":
      return ordered((d) => d <= 0);
    case "is": {
      const expected = { null: null, true: true, false: false }[operand];
      if (expected === undefined) {
        throw restError(400, "PGRST100", `failed to parse filter (is.${operand})`);
      }
      return (row) => (row[column] ?? null) === expected;
    }
    case "in": {
      const list = operand
        .replace(/^\(|\)$/g, "")
        .split(",")
        .map((item) => item.replace(/^"|"$/g, ""));
      return (row) => list.some((item) => sameValue(row[column], item));
    }
    default:
      throw restError(400, "PGRST100", `failed to parse filter (${expression})`);
  }
}

function filtersOf(spec: TableSpec, params: URLSearchParams): Filter[] {
  const filters: Filter[] = [];
  for (const [column, expression] of params) {
    if (!RESERVED_PARAMS.has(column)) filters.push(parseFilter(spec, column, expression));
  }
  return filters;
}

function selectedColumns(spec: TableSpec, params: URLSearchParams): string[] {
  const select = params.get("select") ?? "*";
  if (select === "*") return Object.keys(spec.columns);
  const columns = select.split(",").filter(Boolean);
  for (const column of columns) checkColumn(spec, column);
  return columns;
}

function project(rows: Row[], columns: string[]): Row[] {
  return rows.map((row) => Object.fromEntries(columns.map((column) => [column, row[column]])));
}

function ordered(spec: TableSpec, rows: Row[], order: string | null): Row[] {
  if (!order) return rows;
  const keys = order.split(",").map((part) => {
    const [column, direction = "asc"] = part.split(".");
    checkColumn(spec, column);
    return { column, sign: direction === "desc" ? -1 : 1 };
  });
  return [...rows].sort((a, b) => {
    for (const { column, sign } of keys) {
      const left = a[column];
      const right = b[column];
      if (left === right) continue;
      if (left === null || left === undefined) return sign;
      if (right === null || right === undefined) return -sign;
      return (left < right ? -1 : 1) * sign;
    }
    return 0;
  });
}

function visibleRows(
  state: StandinState,
  spec: TableSpec,
  caller: Caller,
  params: URLSearchParams,
) {
  const filters = filtersOf(spec, params);
  return state.tables
    .all(spec.name)
    .filter((row) => ownedBy(caller, spec, row) && filters.every((filter) => filter(row)));
}

function read(
  state: StandinState,
  spec: TableSpec,
  caller: Caller,
  request: StandinRequest,
): StandinResponse {
  const params = request.url.searchParams;
  const columns = selectedColumns(spec, params);
  const matching = ordered(spec, visibleRows(state, spec, caller, params), params.get("order"));
  const offset = Number(params.get("offset") ?? 0);
  const limit = params.has("limit") ? Number(params.get("limit")) : matching.length;
  const page = project(matching.slice(offset, offset + limit), columns);
  const total = preferences(request).has("count=exact") ? String(matching.length) : "*";
  const range = page.length === 0 ? `*/${total}` : `${offset}-${offset + page.length - 1}/${total}`;
  const headers = { "Content-Range": range };
  if (request.method === "HEAD") return empty(200, headers);
  if (header(request, "accept") === SINGLE_OBJECT) {
    if (page.length !== 1) {
      throw restError(
        406,
        "PGRST116",
        "JSON object requested, multiple (or no) rows returned",
        `The result contains ${page.length} rows`,
      );
    }
    return json(200, page[0], headers);
  }
  return json(200, page, headers);
}

/** Runs `change` on the table; any failure leaves the table as it was. */
function atomically<T>(state: StandinState, spec: TableSpec, change: () => T): T {
  const saved = state.tables.snapshot(spec);
  try {
    return change();
  } catch (error) {
    state.tables.restore(spec, saved);
    throw error;
  }
}

function answerRows(request: StandinRequest, spec: TableSpec, rows: Row[], status: number) {
  if (!preferences(request).has("return=representation"))
    return empty(status === 200 ? 204 : status);
  return json(status, project(rows, selectedColumns(spec, request.url.searchParams)));
}

function bodyRows(request: StandinRequest): Row[] {
  const body = readJson(request);
  const rows = Array.isArray(body) ? body : [body];
  if (!rows.every(isRecord)) throw restError(400, "PGRST102", "Empty or invalid json");
  return rows as Row[];
}

function insert(
  state: StandinState,
  spec: TableSpec,
  caller: Caller,
  request: StandinRequest,
): StandinResponse {
  const prefer = preferences(request);
  const merge = prefer.has("resolution=merge-duplicates");
  const ignore = prefer.has("resolution=ignore-duplicates");
  const conflictTarget = request.url.searchParams.get("on_conflict")?.split(",") ?? spec.unique[0];
  for (const column of conflictTarget) checkColumn(spec, column);
  const written = atomically(state, spec, () =>
    bodyRows(request).map((given) => {
      const row = state.tables.complete(spec, given, state.nowIso());
      if (!ownedBy(caller, spec, row)) throw rowSecurityError(caller, spec.name);
      const existing =
        merge || ignore ? state.tables.conflicting(spec, row, conflictTarget) : undefined;
      if (!existing) {
        state.tables.add(spec, row);
        return row;
      }
      if (!ownedBy(caller, spec, existing)) throw rowSecurityError(caller, spec.name);
      if (ignore) return existing;
      state.tables.checkUnique(spec, { ...existing, ...given }, existing);
      Object.assign(existing, given);
      return existing;
    }),
  );
  return answerRows(request, spec, written, 201);
}

function update(
  state: StandinState,
  spec: TableSpec,
  caller: Caller,
  request: StandinRequest,
): StandinResponse {
  const patch = readJson(request);
  if (!isRecord(patch)) throw restError(400, "PGRST102", "Empty or invalid json");
  for (const column of Object.keys(patch)) checkColumn(spec, column);
  const targets = visibleRows(state, spec, caller, request.url.searchParams);
  atomically(state, spec, () => {
    for (const row of targets) {
      const next = { ...row, ...patch };
      if (!ownedBy(caller, spec, next)) throw rowSecurityError(caller, spec.name);
      state.tables.checkUnique(spec, next, row);
      Object.assign(row, patch);
    }
  });
  return answerRows(request, spec, targets, 200);
}

function remove(
  state: StandinState,
  spec: TableSpec,
  caller: Caller,
  request: StandinRequest,
): StandinResponse {
  const targets = visibleRows(state, spec, caller, request.url.searchParams);
  state.tables.remove(spec, new Set(targets));
  return answerRows(request, spec, targets, 200);
}

function tableErrorStatus(code: string): number {
  return code === "23505" ? 409 : 400;
}

export function handleRest(state: StandinState, request: StandinRequest): StandinResponse {
  const name = request.url.pathname.slice(REST_PREFIX.length + 1);
  const spec = state.tables.spec(name);
  if (!spec) {
    throw restError(
      404,
      "PGRST205",
      `Could not find the table 'public.${name}' in the schema cache`,
    );
  }
  const caller = identifyCaller(state, request, (reason) =>
    restError(
      401,
      "PGRST301",
      reason === "expired" ? "JWT expired" : "JWSError JWSInvalidSignature",
    ),
  );
  try {
    switch (request.method) {
      case "GET":
      case "HEAD":
        return read(state, spec, caller, request);
      case "POST":
        return insert(state, spec, caller, request);
      case "PATCH":
        return update(state, spec, caller, request);
      case "DELETE":
        return remove(state, spec, caller, request);
      default:
        throw restError(405, "PGRST117", `Unsupported HTTP method: ${request.method}`);
    }
  } catch (error) {
    if (error instanceof TableError)
      throw restError(tableErrorStatus(error.code), error.code, error.message);
    throw error;
  }
}
