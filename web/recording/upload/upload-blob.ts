// Uploads audio that exists only in memory: small blobs by the plain storage upload, the rest
// resumably in slices of the blob.
import { serviceClient } from "../../platform/service";
import { currentAccessToken } from "./authorized-fetch";
import { AUDIO_BUCKET, DIRECT_UPLOAD_MAX_BYTES } from "./constants";
import { sendChunks } from "./send-chunks";
import { BLOB_DIALECT, createUpload } from "./tus-exchange";

/** Stores `blob` at `objectPath` in the bucket "audio"; reports no progress. */
export async function uploadBlobResumable(
  blob: Blob,
  objectPath: string,
  contentType: string,
): Promise<void> {
  await currentAccessToken();
  if (blob.size < DIRECT_UPLOAD_MAX_BYTES) {
    // The client sends a blob as a form part typed by the blob itself, not by `contentType`.
    const typed = blob.type === contentType ? blob : new Blob([blob], { type: contentType });
    const { error } = await serviceClient.storage
      .from(AUDIO_BUCKET)
      .upload(objectPath, typed, { contentType, upsert: false });
    if (error) throw error;
    return;
  }
  const uploadUrl = await createUpload({ total: blob.size, objectPath, contentType }, BLOB_DIALECT);
  await sendChunks(
    uploadUrl,
    blob.size,
    async (offset, length) => blob.slice(offset, offset + length),
    BLOB_DIALECT,
  );
}
