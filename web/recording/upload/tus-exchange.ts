// The tus 1.0.0 exchange with the hosted storage's resumable endpoint: create an upload, PATCH a
// chunk, and ask the server where it stands. `sendChunks` (send-chunks.ts) drives the PATCHes.
import { SERVICE_URL } from "../../platform/service";
import { authorizedFetch } from "./authorized-fetch";
import { AUDIO_BUCKET, CACHE_CONTROL, REQUEST_DEADLINE_MS, TUS_VERSION } from "./constants";
import type { AttemptLimits } from "./fetch-with-retry";
import { storageOrigin } from "./storage-origin";

const RESUMABLE_PATH = "/storage/v1/upload/resumable";
const MIB = 1024 * 1024;

/** The labels and log lines that tell a file's upload from a blob's. */
export interface TusDialect {
  create: string;
  patch: (offset: number) => string;
  resync: (offset: number) => string;
  head: string;
  conflict: (offset: number) => string;
  chunkFailure: (offset: number, total: number, status: number, body: string) => string;
}

export const BLOB_DIALECT: TusDialect = {
  create: "TUS create",
  patch: (offset) => `TUS PATCH offset=${offset}`,
  resync: (offset) => `TUS PATCH (resync) offset=${offset}`,
  head: "TUS HEAD",
  conflict: (offset) =>
    `[upload] TUS 409 at offset ${offset} — querying server offset and resyncing…`,
  chunkFailure: (offset, total, status, body) =>
    `[upload] TUS chunk failed: offset=${offset} size=${total} status=${status} body=${body}`,
};

export const FILE_DIALECT: TusDialect = {
  create: "TUS create (stream)",
  patch: (offset) => `TUS PATCH (stream) offset=${offset}`,
  resync: (offset) => `TUS PATCH (stream resync) offset=${offset}`,
  head: "TUS HEAD (stream)",
  conflict: (offset) => `[upload] TUS 409 (stream) at offset ${offset} — resyncing via HEAD…`,
  chunkFailure: (offset, total, status, body) =>
    `[upload] TUS chunk failed: offset=${offset} fileSize=${total} status=${status} body=${body}`,
};

/** "Upload-Metadata": key, space, base64 of the value; pairs joined by ",". */
function uploadMetadata(pairs: Array<[string, string]>): string {
  const base64 = (text: string) => btoa(String.fromCharCode(...new TextEncoder().encode(text)));
  return pairs.map(([key, value]) => `${key} ${base64(value)}`).join(",");
}

/** A decimal "Upload-Offset", or null when absent or unreadable. */
export function uploadOffset(response: Response): number | null {
  const text = response.headers.get("Upload-Offset")?.trim();
  return text && /^\d+$/.test(text) ? Number(text) : null;
}

/** The upload's address: the Location resolved against the storage origin, which it must not
 *  leave (the user's token goes wherever it points). */
function uploadUrlFrom(location: string, origin: string): string {
  const storage = new URL(origin);
  const resolved = new URL(location, storage);
  if (resolved.origin !== storage.origin) {
    throw new Error("TUS create returned a Location outside the storage origin");
  }
  return resolved.href;
}

export interface UploadTarget {
  total: number;
  objectPath: string;
  contentType: string;
}

/** Creates an upload of `total` bytes at `objectPath` in the bucket; answers its address. */
export async function createUpload(target: UploadTarget, dialect: TusDialect): Promise<string> {
  const origin = storageOrigin(SERVICE_URL);
  const response = await authorizedFetch(
    `${origin}${RESUMABLE_PATH}`,
    {
      method: "POST",
      headers: {
        "x-upsert": "true",
        "Upload-Length": String(target.total),
        "Upload-Metadata": uploadMetadata([
          ["bucketName", AUDIO_BUCKET],
          ["objectName", target.objectPath],
          ["contentType", target.contentType],
          ["cacheControl", CACHE_CONTROL],
        ]),
        "Tus-Resumable": TUS_VERSION,
      },
      limits: { deadlineMs: REQUEST_DEADLINE_MS },
    },
    dialect.create,
  );
  if (response.status !== 201) {
    const body = await response.text();
    console.error(`[upload] ${dialect.create} failed: status=${response.status} body=${body}`);
    if (response.status === 413) {
      throw new Error(
        `File too large (${(target.total / MIB).toFixed(1)} MB). Increase the global file size limit in Supabase Dashboard → Project Settings → Storage.`,
      );
    }
    throw new Error(`TUS create failed (${response.status}): ${body}`);
  }
  const location = response.headers.get("Location");
  if (!location) throw new Error("No Location header in TUS response");
  return uploadUrlFrom(location, origin);
}

/** The server's offset of the upload, or null when the server no longer knows it. */
export async function queryServerOffset(
  uploadUrl: string,
  dialect: TusDialect = BLOB_DIALECT,
): Promise<number | null> {
  const response = await authorizedFetch(
    uploadUrl,
    {
      method: "HEAD",
      headers: { "Tus-Resumable": TUS_VERSION },
      renewRefusedToken: true,
      limits: { deadlineMs: REQUEST_DEADLINE_MS },
    },
    dialect.head,
  );
  if (response.status === 404 || response.status === 410) return null;
  if (response.status !== 200 && response.status !== 204) {
    console.warn(`[upload] ${dialect.head} returned ${response.status} (expected 200/204)`);
    return null;
  }
  return uploadOffset(response);
}

/** PATCHes `chunk` at `offset`; the answer is the caller's to judge. */
export function patchChunk(
  uploadUrl: string,
  offset: number,
  chunk: BodyInit,
  label: string,
  limits: AttemptLimits,
) {
  return authorizedFetch(
    uploadUrl,
    {
      method: "PATCH",
      headers: {
        "Upload-Offset": String(offset),
        "Content-Type": "application/offset+octet-stream",
        "Tus-Resumable": TUS_VERSION,
      },
      body: chunk,
      renewRefusedToken: true,
      limits,
    },
    label,
  );
}
