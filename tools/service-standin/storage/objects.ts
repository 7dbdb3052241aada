// Object rows of the storage schema, read and written as the caller so that the storage policies
// decide, and the errors the storage service answers.
import { DbError } from "../db/database";
import type { Row } from "../db/protocol";
import { HttpError } from "../http";
import { asDatabaseCaller, type Caller } from "../identity";
import type { StandinState } from "../state";

export interface Bucket {
  id: string;
  public: boolean;
  fileSizeLimit: number | null;
}

export interface ObjectMetadata {
  size: number;
  mimetype: string;
  cacheControl: string;
  lastModified: string;
  contentLength: number;
  httpStatusCode: number;
}

export function storageError(status: number, error: string, message: string): HttpError {
  return new HttpError(status, { statusCode: String(status), error, message });
}

export const objectNotFound = () => storageError(404, "not_found", "Object not found");

export async function findBucket(state: StandinState, id: string): Promise<Bucket | undefined> {
  const [row] = await state.db.admin(
    "SELECT id, public, file_size_limit FROM storage.buckets WHERE id = $1",
    [id],
  );
  if (!row) return undefined;
  return {
    id: String(row.id),
    public: row.public === true,
    fileSizeLimit: row.file_size_limit === null ? null : Number(row.file_size_limit),
  };
}

export async function requireBucket(state: StandinState, id: string): Promise<Bucket> {
  const bucket = await findBucket(state, id);
  if (!bucket) throw storageError(404, "Bucket not found", "Bucket not found");
  return bucket;
}

export function checkSize(bucket: Bucket, size: number): void {
  if (bucket.fileSizeLimit !== null && size > bucket.fileSizeLimit) {
    throw storageError(413, "Payload too large", "The object exceeded the maximum allowed size");
  }
}

export function objectMetadata(
  size: number,
  mimetype: string,
  cacheControl: string,
  nowIso: string,
): ObjectMetadata {
  return {
    size,
    mimetype,
    cacheControl: /^\d+$/.test(cacheControl) ? `max-age=${cacheControl}` : cacheControl,
    lastModified: nowIso,
    contentLength: size,
    httpStatusCode: 200,
  };
}

function storageErrorOf(error: unknown): unknown {
  if (!(error instanceof DbError)) return error;
  switch (error.code) {
    case "23505":
      return storageError(409, "Duplicate", "The resource already exists");
    case "42501":
      return storageError(403, "Unauthorized", "new row violates row-level security policy");
    case "23503":
      return storageError(404, "Bucket not found", "Bucket not found");
    default:
      return storageError(500, "Internal", error.message);
  }
}

/** Runs statements as the caller, turning refusals into the storage service's errors. */
export async function asCaller(
  state: StandinState,
  caller: Caller,
  text: string,
  values: unknown[],
  options: { rollback?: boolean } = {},
): Promise<Row[]> {
  try {
    const result = await state.db.run({
      ...asDatabaseCaller(caller),
      statements: [{ text, values }],
      rollback: options.rollback,
    });
    return result.rows[0];
  } catch (error) {
    throw storageErrorOf(error);
  }
}

/** Inserts (or with `upsert` replaces) the object's row as the caller; answers its id. A dry run
 *  only asks whether the caller may. */
export async function writeObjectRow(
  state: StandinState,
  caller: Caller,
  target: { bucket: string; name: string; metadata: ObjectMetadata | null; upsert: boolean },
  dryRun = false,
): Promise<string> {
  const conflict = target.upsert
    ? " ON CONFLICT (bucket_id, name) DO UPDATE SET metadata = EXCLUDED.metadata, " +
      "owner = EXCLUDED.owner, updated_at = now()"
    : "";
  const [row] = await asCaller(
    state,
    caller,
    `INSERT INTO storage.objects (bucket_id, name, metadata) VALUES ($1, $2, $3)${conflict}
     RETURNING id::text`,
    [target.bucket, target.name, JSON.stringify(target.metadata ?? {})],
    { rollback: dryRun },
  );
  return String(row.id);
}

/** The object's row when the caller may read it. */
export async function visibleObject(
  state: StandinState,
  caller: Caller,
  bucket: string,
  name: string,
): Promise<{ id: string; metadata: ObjectMetadata } | undefined> {
  const [row] = await asCaller(
    state,
    caller,
    "SELECT id::text, metadata FROM storage.objects WHERE bucket_id = $1 AND name = $2",
    [bucket, name],
  );
  return row && { id: String(row.id), metadata: row.metadata as ObjectMetadata };
}
