// The table service (/rest/v1) as supabase-js calls it: reads, writes and remote procedure calls,
// each translated into one SQL statement and run in one transaction as the caller's role with the
// caller's claims, so that the tables' row-level security decides what each user reaches.
import { DbError } from "../db/database";
import { header, isRecord, readJson, type StandinRequest, type StandinResponse } from "../http";
import { asDatabaseCaller, identifyCaller, type Caller } from "../identity";
import type { StandinState } from "../state";
import { EXPOSED_SCHEMA, type DbFunction } from "./catalogue";
import { fromDbError, parseError, restError } from "./errors";
import { parseQuery, type QueryShape } from "./parse";
import { relationSource, StatementBuilder, type JsonRow } from "./sql";

export const REST_PREFIX = "/rest/v1";
const SINGLE_OBJECT = "application/vnd.pgrst.object+json";
const JSON_TYPE = "application/json; charset=utf-8";
const ACCEPTED = ["application/json", "*/*", "application/*", SINGLE_OBJECT];

interface Preferences {
  represent: boolean;
  count: boolean;
  resolution?: "merge" | "ignore";
  missingDefault: boolean;
  applied: string[];
}

function preferences(request: StandinRequest): Preferences {
  const tokens = (header(request, "prefer") ?? "")
    .split(",")
    .map((token) => token.trim())
    .filter(Boolean);
  const has = (token: string) => tokens.includes(token);
  const count = tokens.find((token) => /^count=(exact|planned|estimated)$/.test(token));
  const resolution = has("resolution=merge-duplicates")
    ? "merge"
    : has("resolution=ignore-duplicates")
      ? "ignore"
      : undefined;
  const applied = tokens.filter(
    (token) =>
      token.startsWith("return=") ||
      token === count ||
      token.startsWith("resolution=") ||
      token === "missing=default",
  );
  return {
    represent: has("return=representation"),
    count: count !== undefined,
    resolution,
    missingDefault: has("missing=default"),
    applied,
  };
}

/** Whether the client asked for one object; any media type but JSON is refused. */
function wantsSingle(request: StandinRequest): boolean {
  const accept = header(request, "accept");
  if (!accept) return false;
  const types = accept.split(",").map((part) => part.split(";")[0].trim().toLowerCase());
  if (types.includes(SINGLE_OBJECT)) return true;
  if (types.some((type) => ACCEPTED.includes(type))) return false;
  throw restError(406, "PGRST107", `None of these media types are available: ${accept}`);
}

function checkProfile(request: StandinRequest): void {
  for (const name of ["accept-profile", "content-profile"]) {
    const profile = header(request, name);
    if (profile !== undefined && profile !== EXPOSED_SCHEMA) {
      throw restError(
        406,
        "PGRST106",
        `The schema must be one of the following: ${EXPOSED_SCHEMA}`,
      );
    }
  }
}

/** A Range header ("0-9" or "5-") narrows the top level's limit and offset. */
function applyRangeHeader(request: StandinRequest, shape: QueryShape): void {
  const range = header(request, "range");
  if (!range) return;
  const match = /^(?:items=)?(\d+)-(\d*)$/.exec(range.trim());
  if (!match) throw parseError(`range header (${range})`, "expected first-last or first-");
  const root = shape.scopes.get("")!;
  const first = Number(match[1]);
  root.offset = Math.max(root.offset ?? 0, first);
  if (match[2] !== "") {
    const length = Number(match[2]) - first + 1;
    if (length < 0) throw parseError(`range header (${range})`, "the last item precedes the first");
    root.limit = root.limit === undefined ? length : Math.min(root.limit, length);
  }
}

interface Outcome {
  total: number | undefined;
  pageTotal: number;
  body: string | null;
}

async function execute(
  state: StandinState,
  caller: Caller,
  builder: StatementBuilder,
  text: string,
  options: { readOnly: boolean; single: boolean },
): Promise<Outcome> {
  let result;
  try {
    result = await state.db.run({
      ...asDatabaseCaller(caller),
      statements: [{ text, values: builder.values }],
      readOnly: options.readOnly,
      commitOnlyIfOne: options.single ? "page_total" : undefined,
    });
  } catch (error) {
    if (error instanceof DbError) throw fromDbError(error, caller.role === "anon");
    throw error;
  }
  const row = result.rows[0][0];
  const outcome = {
    total: row.total === null ? undefined : Number(row.total),
    pageTotal: Number(row.page_total),
    body: row.body === null ? null : String(row.body),
  };
  if (options.single && !result.committed) {
    throw restError(
      406,
      "PGRST116",
      "JSON object requested, multiple (or no) rows returned",
      `The result contains ${outcome.pageTotal} rows`,
    );
  }
  return outcome;
}

function singleBody(body: string | null): string | null {
  return body === null ? null : JSON.stringify((JSON.parse(body) as unknown[])[0]);
}

/** The answer to a read: the page, its Content-Range and status (206 for part of a counted
 *  whole, 416 past its end). */
function readAnswer(
  request: StandinRequest,
  shape: QueryShape,
  outcome: Outcome,
  single: boolean,
  applied: string[],
): StandinResponse {
  const offset = shape.scopes.get("")?.offset ?? 0;
  const { total, pageTotal } = outcome;
  if (total !== undefined && offset > total) {
    throw restError(
      416,
      "PGRST103",
      "Requested range not satisfiable",
      `An offset of ${offset} was requested, but there are only ${total} rows.`,
    );
  }
  const range = pageTotal > 0 ? `${offset}-${offset + pageTotal - 1}` : "*";
  const status = total !== undefined && pageTotal < total ? 206 : 200;
  const headers: Record<string, string> = {
    "Content-Type": JSON_TYPE,
    "Content-Range": `${range}/${total ?? "*"}`,
  };
  if (applied.length > 0) headers["Preference-Applied"] = applied.join(", ");
  const body = single ? singleBody(outcome.body) : outcome.body;
  return { status, headers, body: request.method === "HEAD" ? undefined : (body ?? undefined) };
}

function writeAnswer(
  created: boolean,
  prefs: Preferences,
  outcome: Outcome,
  single: boolean,
): StandinResponse {
  const { pageTotal } = outcome;
  const headers: Record<string, string> = {
    "Content-Range": `${pageTotal > 0 ? `0-${pageTotal - 1}` : "*"}/${prefs.count ? pageTotal : "*"}`,
  };
  if (prefs.applied.length > 0) headers["Preference-Applied"] = prefs.applied.join(", ");
  if (!prefs.represent) return { status: created ? 201 : 204, headers };
  headers["Content-Type"] = JSON_TYPE;
  const body = single ? singleBody(outcome.body) : outcome.body;
  return { status: created ? 201 : 200, headers, body: body ?? "[]" };
}

function invalidBody(details: string | null = null) {
  return restError(400, "PGRST102", "Empty or invalid json", details);
}

/** The column list of columns="a","b" (as supabase-js quotes it) or a,b. */
function columnsParam(text: string): string[] {
  return text.split(",").map((name) => name.trim().replace(/^"(.*)"$/, "$1"));
}

function insertColumns(rows: JsonRow[], params: URLSearchParams): string[] {
  const given = params.get("columns");
  if (given !== null) return columnsParam(given);
  const first = Object.keys(rows[0] ?? {});
  for (const row of rows) {
    const keys = Object.keys(row);
    if (keys.length !== first.length || !keys.every((key) => first.includes(key))) {
      throw invalidBody("All object keys must match");
    }
  }
  return first;
}

function refuseWritePaging(shape: QueryShape): void {
  const root = shape.scopes.get("")!;
  if (root.limit !== undefined || root.offset !== undefined) {
    throw parseError("limit or offset", "limit and offset on writes are not supported");
  }
}

async function table(
  state: StandinState,
  caller: Caller,
  request: StandinRequest,
  name: string,
): Promise<StandinResponse> {
  const relation = state.catalogue.requireRelation(name);
  const params = request.url.searchParams;
  const shape = parseQuery(params, new Set(["columns", "on_conflict"]));
  const prefs = preferences(request);
  const single = wantsSingle(request);
  const builder = new StatementBuilder(state.catalogue, shape);
  switch (request.method) {
    case "GET":
    case "HEAD": {
      applyRangeHeader(request, shape);
      const text = builder.read(relationSource(relation), prefs.count);
      builder.checkScopesUsed();
      const outcome = await execute(state, caller, builder, text, { readOnly: true, single });
      return readAnswer(request, shape, outcome, single, prefs.applied);
    }
    case "POST": {
      refuseWritePaging(shape);
      const body = readJson(request);
      const rows = Array.isArray(body) ? body : [body];
      if (!rows.every(isRecord)) throw invalidBody();
      const columns = insertColumns(rows, params);
      builder.requireColumns(relation, columns);
      const conflictColumns = params.has("on_conflict")
        ? columnsParam(params.get("on_conflict")!)
        : relation.primaryKey;
      builder.requireColumns(relation, conflictColumns);
      if (rows.length === 0)
        return writeAnswer(true, prefs, { total: 0, pageTotal: 0, body: "[]" }, false);
      const text = builder.insert(relation, rows, columns, {
        missingDefault: prefs.missingDefault,
        conflict: prefs.resolution && { columns: conflictColumns, resolution: prefs.resolution },
        represent: prefs.represent,
      });
      if (prefs.represent) builder.checkScopesUsed();
      const outcome = await execute(state, caller, builder, text, { readOnly: false, single });
      return writeAnswer(true, prefs, outcome, single);
    }
    case "PATCH": {
      refuseWritePaging(shape);
      const patch = readJson(request);
      if (!isRecord(patch)) throw invalidBody();
      builder.requireColumns(relation, Object.keys(patch));
      const text = builder.update(relation, patch, prefs.represent);
      if (prefs.represent) builder.checkScopesUsed();
      const outcome = await execute(state, caller, builder, text, { readOnly: false, single });
      return writeAnswer(false, prefs, outcome, single);
    }
    case "DELETE": {
      refuseWritePaging(shape);
      const text = builder.delete(relation, prefs.represent);
      if (prefs.represent) builder.checkScopesUsed();
      const outcome = await execute(state, caller, builder, text, { readOnly: false, single });
      return writeAnswer(false, prefs, outcome, single);
    }
    default:
      throw restError(405, "PGRST117", `Unsupported HTTP method: ${request.method}`);
  }
}

/** The overload whose arguments the call names: every required one, nothing unknown. */
function chooseFunction(state: StandinState, name: string, argNames: string[]): DbFunction {
  const candidates = state.catalogue
    .functions(name)
    .filter(
      (fn) =>
        argNames.every((arg) => fn.arguments.some((argument) => argument.name === arg)) &&
        fn.arguments.every((argument) => argument.hasDefault || argNames.includes(argument.name)),
    );
  const signature = `${EXPOSED_SCHEMA}.${name}(${argNames.join(", ")})`;
  if (candidates.length === 0) {
    throw restError(
      404,
      "PGRST202",
      `Could not find the function ${signature} in the schema cache`,
      `Searched for the function ${signature} with parameter${argNames.length === 1 ? "" : "s"} ${argNames.join(", ") || "none"}`,
    );
  }
  if (candidates.length > 1) {
    throw restError(
      300,
      "PGRST203",
      `Could not choose the best candidate function between: ${signature}`,
    );
  }
  return candidates[0];
}

async function rpc(
  state: StandinState,
  caller: Caller,
  request: StandinRequest,
  name: string,
): Promise<StandinResponse> {
  const params = request.url.searchParams;
  const viaQuery = request.method === "GET" || request.method === "HEAD";
  if (!viaQuery && request.method !== "POST") {
    throw restError(405, "PGRST117", `Unsupported HTTP method: ${request.method}`);
  }
  const known = new Set(
    state.catalogue.functions(name).flatMap((fn) => fn.arguments.map((a) => a.name)),
  );
  let args: Record<string, unknown>;
  if (viaQuery) {
    args = Object.fromEntries([...params].filter(([key]) => known.has(key)));
  } else {
    const body = readJson(request) ?? {};
    if (!isRecord(body)) throw invalidBody("Arguments must be a JSON object");
    args = body;
  }
  const fn = chooseFunction(state, name, Object.keys(args));
  const shape = parseQuery(params, viaQuery ? new Set(Object.keys(args)) : new Set());
  if (viaQuery) applyRangeHeader(request, shape);
  const prefs = preferences(request);
  const setReturning = fn.returnsSet && fn.returnKind !== "scalar";
  const single = setReturning && wantsSingle(request);
  const builder = new StatementBuilder(state.catalogue, shape);
  const text = builder.rpc(fn, args, viaQuery, prefs.count);
  if (setReturning) builder.checkScopesUsed();
  const outcome = await execute(state, caller, builder, text, { readOnly: viaQuery, single });
  if (fn.returnKind === "void") return { status: 204 };
  if (setReturning) return readAnswer(request, shape, outcome, single, prefs.applied);
  return {
    status: 200,
    headers: { "Content-Type": JSON_TYPE },
    body: request.method === "HEAD" ? undefined : (outcome.body ?? "null"),
  };
}

export async function handleRest(
  state: StandinState,
  request: StandinRequest,
): Promise<StandinResponse> {
  const caller = identifyCaller(state, request, (reason) =>
    restError(
      401,
      "PGRST301",
      reason === "expired" ? "JWT expired" : "JWSError JWSInvalidSignature",
    ),
  );
  checkProfile(request);
  const path = decodeURIComponent(request.url.pathname.slice(REST_PREFIX.length + 1));
  if (path === "") throw restError(404, "PGRST205", "Name a table, a view or rpc/ and a function");
  if (path.startsWith("rpc/")) return rpc(state, caller, request, path.slice("rpc/".length));
  return table(state, caller, request, path);
}
