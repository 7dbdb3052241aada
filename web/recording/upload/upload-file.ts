// Uploads a file that lies on the device, read through the native core one chunk at a time.
import { invoke } from "../../platform/native";
import { currentAccessToken } from "./authorized-fetch";
import { MAX_UPLOAD_BYTES } from "./constants";
import { sendChunks } from "./send-chunks";
import { createUpload, FILE_DIALECT } from "./tus-exchange";

const GIB = 1024 * 1024 * 1024;

async function readFileChunk(path: string, offset: number, length: number): Promise<ArrayBuffer> {
  const bytes = await invoke<ArrayBuffer | null>("read_recording_file_chunk", {
    path,
    offset,
    length,
  }).catch((error: unknown) => {
    console.warn("[upload] read_recording_file_chunk failed:", error);
    return null;
  });
  if (!bytes || bytes.byteLength === 0) {
    throw new Error(
      `Couldn't read chunk at offset ${offset} (${length} bytes). The file may have been moved or deleted.`,
    );
  }
  if (bytes.byteLength !== length) {
    throw new Error(
      `Chunk read returned ${bytes.byteLength} bytes, expected ${length}. File may have changed on disk.`,
    );
  }
  return bytes;
}

/** Stores the local file `path` of `totalSize` bytes at `objectPath` in the bucket "audio".
 *  `onProgress` hears the confirmed fraction after every chunk (never 0: callers show that). */
export async function uploadFileResumable(
  path: string,
  totalSize: number,
  objectPath: string,
  contentType: string,
  onProgress?: (fraction: number) => void,
): Promise<void> {
  if (totalSize > MAX_UPLOAD_BYTES) {
    throw new Error(
      `File too large (${(totalSize / GIB).toFixed(2)} GB). The upload limit is ${MAX_UPLOAD_BYTES / GIB} GB — split the recording or contact support.`,
    );
  }
  await currentAccessToken();
  const target = { total: totalSize, objectPath, contentType };
  const uploadUrl = await createUpload(target, FILE_DIALECT);
  await sendChunks(
    uploadUrl,
    totalSize,
    (offset, length) => readFileChunk(path, offset, length),
    FILE_DIALECT,
    onProgress,
  );
}
