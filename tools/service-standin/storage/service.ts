// The storage service (/storage/v1/object): upload (raw body or the multipart form storage-js
// sends for a Blob), download with byte ranges, remove, list and signed addresses. Every object
// operation runs as the caller under the storage policies; the bytes stay in the stand-in's
// folder under the object's id.
import {
  header,
  HttpError,
  isRecord,
  json,
  readJson,
  type StandinRequest,
  type StandinResponse,
} from "../http";
import { identifyCaller, type Caller, type TokenProblem } from "../identity";
import type { StandinState } from "../state";
import { parseMultipart } from "./multipart";
import {
  asCaller,
  checkSize,
  findBucket,
  objectMetadata,
  objectNotFound,
  requireBucket,
  storageError,
  visibleObject,
  writeObjectRow,
  type ObjectMetadata,
} from "./objects";

export const STORAGE_PREFIX = "/storage/v1";
const OBJECT_PREFIX = `${STORAGE_PREFIX}/object`;
const DEFAULT_CACHE_CONTROL = "3600";
const NOT_READABLE = "Either the object does not exist or you do not have access to it";

interface SignedUrlClaims {
  url: string;
  iat: number;
  exp: number;
}

/** The storage service's answer to a bad or expired token. */
export function storageTokenError(reason: TokenProblem): HttpError {
  return storageError(
    401,
    "Unauthorized",
    reason === "expired" ? "jwt expired" : "invalid signature",
  );
}

/** Bucket and object name from the path segments after a route word. */
function target(segments: string[]): { bucket: string; name: string } {
  const [bucket, ...rest] = segments;
  const name = rest.join("/");
  if (!bucket || !name || rest.some((segment) => segment === "" || segment === "..")) {
    throw storageError(400, "InvalidKey", `Invalid key: ${name}`);
  }
  return { bucket, name };
}

interface UploadBody {
  bytes: Buffer;
  contentType: string;
  cacheControl: string;
}

function uploadBody(request: StandinRequest): UploadBody {
  const contentType = header(request, "content-type") ?? "application/octet-stream";
  if (!/^multipart\/form-data/i.test(contentType)) {
    const cacheControl = /max-age=(\d+)/.exec(header(request, "cache-control") ?? "")?.[1];
    return {
      bytes: request.body,
      contentType,
      cacheControl: cacheControl ?? DEFAULT_CACHE_CONTROL,
    };
  }
  const parts = parseMultipart(request.body, contentType);
  const file = parts?.find((part) => part.filename !== undefined);
  if (!parts || !file) throw storageError(400, "InvalidRequest", "No file in the multipart body");
  const cacheControl = parts.find((part) => part.name === "cacheControl")?.data.toString("utf8");
  return {
    bytes: file.data,
    contentType: file.contentType ?? "application/octet-stream",
    cacheControl: cacheControl || DEFAULT_CACHE_CONTROL,
  };
}

async function upload(
  state: StandinState,
  caller: Caller,
  request: StandinRequest,
  segments: string[],
): Promise<StandinResponse> {
  const { bucket: bucketId, name } = target(segments);
  const bucket = await requireBucket(state, bucketId);
  const body = uploadBody(request);
  checkSize(bucket, body.bytes.length);
  const staged = await state.files.stage(body.bytes);
  try {
    const id = await writeObjectRow(state, caller, {
      bucket: bucket.id,
      name,
      metadata: objectMetadata(
        body.bytes.length,
        body.contentType,
        body.cacheControl,
        state.nowIso(),
      ),
      upsert: request.method === "PUT" || header(request, "x-upsert") === "true",
    });
    await state.files.commit(staged, id);
    return json(200, { Id: id, Key: `${bucket.id}/${name}` });
  } catch (error) {
    await state.files.discard(staged);
    throw error;
  }
}

/** The bytes, or the part a "bytes=" Range asks for (206; 416 when it lies past the end). */
function serveBytes(
  request: StandinRequest,
  bytes: Buffer,
  metadata: ObjectMetadata,
): StandinResponse {
  const headers: Record<string, string> = {
    "Content-Type": metadata.mimetype,
    "Cache-Control": metadata.cacheControl,
    "Accept-Ranges": "bytes",
  };
  const size = bytes.length;
  const range = /^bytes=(\d*)-(\d*)$/.exec(header(request, "range") ?? "");
  let status = 200;
  let body = bytes;
  if (range && (range[1] !== "" || range[2] !== "")) {
    const [first, last] =
      range[1] === ""
        ? [Math.max(0, size - Number(range[2])), size - 1]
        : [Number(range[1]), range[2] === "" ? size - 1 : Math.min(Number(range[2]), size - 1)];
    if (first >= size || first > last) {
      return { status: 416, headers: { ...headers, "Content-Range": `bytes */${size}` } };
    }
    status = 206;
    body = bytes.subarray(first, last + 1);
    headers["Content-Range"] = `bytes ${first}-${last}/${size}`;
  }
  headers["Content-Length"] = String(body.length);
  return { status, headers, body: request.method === "HEAD" ? undefined : body };
}

async function download(
  state: StandinState,
  caller: Caller,
  request: StandinRequest,
  segments: string[],
): Promise<StandinResponse> {
  const { bucket, name } = target(segments);
  const object = await visibleObject(state, caller, bucket, name);
  if (!object) throw objectNotFound();
  return serveBytes(request, state.files.read(object.id), object.metadata);
}

/** An object of a public bucket or one named by a signed address, read past the policies. */
async function openObject(state: StandinState, bucket: string, name: string) {
  const [row] = await state.db.admin(
    "SELECT id::text, metadata FROM storage.objects WHERE bucket_id = $1 AND name = $2",
    [bucket, name],
  );
  if (!row) throw objectNotFound();
  return { id: String(row.id), metadata: row.metadata as ObjectMetadata };
}

async function publicDownload(
  state: StandinState,
  request: StandinRequest,
  segments: string[],
): Promise<StandinResponse> {
  const { bucket, name } = target(segments);
  if (!(await findBucket(state, bucket))?.public) throw objectNotFound();
  const object = await openObject(state, bucket, name);
  return serveBytes(request, state.files.read(object.id), object.metadata);
}

/** A body field that lists object names. */
function nameList(body: unknown, field: string): string[] {
  const names = isRecord(body) ? body[field] : undefined;
  if (!Array.isArray(names) || !names.every((name) => typeof name === "string")) {
    throw storageError(400, "InvalidRequest", `${field} must be a list of object names`);
  }
  return names;
}

function expiresIn(body: unknown): number {
  const seconds = isRecord(body) ? body.expiresIn : undefined;
  if (typeof seconds !== "number" || !Number.isFinite(seconds) || seconds <= 0) {
    throw storageError(400, "InvalidRequest", "expiresIn must be a positive number");
  }
  return Math.floor(seconds);
}

function signedUrl(state: StandinState, bucket: string, name: string, seconds: number): string {
  const now = state.clock.nowSeconds();
  const claims: SignedUrlClaims = { url: `${bucket}/${name}`, iat: now, exp: now + seconds };
  return `/object/sign/${bucket}/${name}?token=${state.jwt.sign(claims)}`;
}

async function sign(
  state: StandinState,
  caller: Caller,
  request: StandinRequest,
  segments: string[],
): Promise<StandinResponse> {
  const body = readJson(request);
  const seconds = expiresIn(body);
  if (segments.length === 1) return signMany(state, caller, segments[0], body, seconds);
  const { bucket, name } = target(segments);
  if (!(await visibleObject(state, caller, bucket, name))) throw objectNotFound();
  return json(200, { signedURL: signedUrl(state, bucket, name, seconds) });
}

async function signMany(
  state: StandinState,
  caller: Caller,
  bucket: string,
  body: unknown,
  seconds: number,
): Promise<StandinResponse> {
  const paths = nameList(body, "paths");
  const rows = await asCaller(
    state,
    caller,
    "SELECT name FROM storage.objects WHERE bucket_id = $1 AND name = ANY($2)",
    [bucket, paths],
  );
  const readable = new Set(rows.map((row) => String(row.name)));
  return json(
    200,
    paths.map((path) =>
      readable.has(path)
        ? { error: null, path, signedURL: signedUrl(state, bucket, path, seconds) }
        : { error: NOT_READABLE, path, signedURL: null },
    ),
  );
}

async function signedDownload(
  state: StandinState,
  request: StandinRequest,
  segments: string[],
): Promise<StandinResponse> {
  const { bucket, name } = target(segments);
  const token = request.url.searchParams.get("token");
  if (!token) throw storageError(400, "InvalidRequest", "Missing token");
  const check = state.jwt.verify<SignedUrlClaims>(token, state.clock.nowSeconds());
  if (!check.ok) {
    throw check.reason === "expired"
      ? storageError(400, "InvalidJWT", "jwt expired")
      : storageError(400, "InvalidSignature", "Invalid signature");
  }
  if (check.claims.url !== `${bucket}/${name}`) {
    throw storageError(400, "InvalidSignature", "The token does not match this object");
  }
  const object = await openObject(state, bucket, name);
  return serveBytes(request, state.files.read(object.id), object.metadata);
}

async function remove(
  state: StandinState,
  caller: Caller,
  request: StandinRequest,
  bucket: string,
): Promise<StandinResponse> {
  const prefixes = nameList(readJson(request), "prefixes");
  const rows = await asCaller(
    state,
    caller,
    `DELETE FROM storage.objects WHERE bucket_id = $1 AND name = ANY($2)
     RETURNING id::text AS id, bucket_id, name, owner::text AS owner, metadata,
       to_json(created_at) #>> '{}' AS created_at, to_json(updated_at) #>> '{}' AS updated_at`,
    [bucket, prefixes],
  );
  state.files.remove(rows.map((row) => String(row.id)));
  return json(200, rows);
}

interface ListEntry {
  name: string;
  id: string | null;
  created_at: string | null;
  updated_at: string | null;
  last_accessed_at: string | null;
  metadata: unknown;
}

/** The files and folders right under a prefix, as storage-js lists them. */
async function list(
  state: StandinState,
  caller: Caller,
  request: StandinRequest,
  bucket: string,
): Promise<StandinResponse> {
  const body = readJson(request);
  const options = isRecord(body) ? body : {};
  const prefix = typeof options.prefix === "string" ? options.prefix : "";
  const folder = prefix === "" ? "" : prefix.replace(/\/*$/, "/");
  const search = typeof options.search === "string" ? options.search.toLowerCase() : "";
  const limit = typeof options.limit === "number" ? options.limit : 100;
  const offset = typeof options.offset === "number" ? options.offset : 0;
  const sortBy = isRecord(options.sortBy) ? options.sortBy : {};
  const column = ["name", "created_at", "updated_at", "last_accessed_at"].includes(
    String(sortBy.column),
  )
    ? (String(sortBy.column) as keyof ListEntry)
    : "name";
  const descending = sortBy.order === "desc";
  const rows = await asCaller(
    state,
    caller,
    `SELECT id::text, name, metadata, to_json(created_at) #>> '{}' AS created_at,
       to_json(updated_at) #>> '{}' AS updated_at
     FROM storage.objects WHERE bucket_id = $1 AND left(name, length($2)) = $2`,
    [bucket, folder],
  );
  const entries = new Map<string, ListEntry>();
  for (const row of rows) {
    const rest = String(row.name).slice(folder.length);
    const slash = rest.indexOf("/");
    const entryName = slash === -1 ? rest : rest.slice(0, slash);
    if (!entryName.toLowerCase().startsWith(search)) continue;
    entries.set(
      entryName,
      slash === -1
        ? {
            name: entryName,
            id: String(row.id),
            created_at: String(row.created_at),
            updated_at: String(row.updated_at),
            last_accessed_at: String(row.updated_at),
            metadata: row.metadata,
          }
        : {
            name: entryName,
            id: null,
            created_at: null,
            updated_at: null,
            last_accessed_at: null,
            metadata: null,
          },
    );
  }
  const sorted = [...entries.values()].sort((a, b) => {
    const order = String(a[column] ?? "").localeCompare(String(b[column] ?? ""));
    return descending ? -order : order;
  });
  return json(200, sorted.slice(offset, offset + limit));
}

function segmentsAfter(request: StandinRequest): string[] {
  return request.url.pathname
    .slice(OBJECT_PREFIX.length + 1)
    .split("/")
    .map((segment) => decodeURIComponent(segment));
}

/** Paths a browser opens without the client key: signed and public addresses. */
export function isOpenStoragePath(method: string, path: string): boolean {
  return (
    (method === "GET" || method === "HEAD") &&
    (path.startsWith(`${OBJECT_PREFIX}/sign/`) || path.startsWith(`${OBJECT_PREFIX}/public/`))
  );
}

export async function handleStorage(
  state: StandinState,
  request: StandinRequest,
): Promise<StandinResponse> {
  if (!request.url.pathname.startsWith(`${OBJECT_PREFIX}/`)) {
    throw storageError(404, "not_found", `No storage route ${request.url.pathname}`);
  }
  const [route, ...rest] = segmentsAfter(request);
  const method = request.method;
  const reading = method === "GET" || method === "HEAD";
  if (route === "sign" && reading) return signedDownload(state, request, rest);
  if (route === "public" && reading) return publicDownload(state, request, rest);
  const caller = identifyCaller(state, request, storageTokenError);
  if (route === "sign" && method === "POST") return sign(state, caller, request, rest);
  if (route === "list" && method === "POST") return list(state, caller, request, rest[0] ?? "");
  if (route === "authenticated" && reading) return download(state, caller, request, rest);
  const segments = [route, ...rest];
  if (method === "DELETE" && segments.length === 1) return remove(state, caller, request, route);
  if (method === "POST" || method === "PUT") return upload(state, caller, request, segments);
  if (reading) return download(state, caller, request, segments);
  throw storageError(405, "InvalidRequest", `Method ${method} is not allowed here`);
}
