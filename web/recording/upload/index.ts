// The resumable upload transport: recordings and clips into the hosted storage's bucket "audio".
export { parseRetryAfter } from "../../platform/service";
export {
  DIRECT_UPLOAD_MAX_BYTES,
  MAX_UPLOAD_BYTES,
  RETRY_DELAYS_MS,
  TUS_CHUNK_BYTES,
} from "./constants";
export { fetchWithRetry, isRetryableStatus } from "./fetch-with-retry";
export { storageOrigin } from "./storage-origin";
export { queryServerOffset } from "./tus-exchange";
export { uploadBlobResumable } from "./upload-blob";
export { uploadFileResumable } from "./upload-file";
