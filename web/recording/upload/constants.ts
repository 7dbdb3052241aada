// Fixed values of the resumable upload transport.

/** A blob strictly smaller than this goes through the plain storage upload. */
export const DIRECT_UPLOAD_MAX_BYTES = 5 * 1024 * 1024;
/** The size of every PATCH body but the last. */
export const TUS_CHUNK_BYTES = 6 * 1024 * 1024;
/** The waits before the second, third and fourth attempt of a request. */
export const RETRY_DELAYS_MS = [500, 1500, 4000] as const;
/** The largest file that `uploadFileResumable` accepts. */
export const MAX_UPLOAD_BYTES = 10 * 1024 * 1024 * 1024;

/** The longest wait a Retry-After header may ask for. */
export const MAX_RETRY_AFTER_MS = 60_000;
export const AUDIO_BUCKET = "audio";
export const CACHE_CONTROL = "3600";
export const TUS_VERSION = "1.0.0";

/** How long a creation request or a HEAD may wait for its answer. */
export const REQUEST_DEADLINE_MS = 30_000;
/** How long a full chunk's PATCH may go without the server acknowledging its bytes; a shorter
 *  chunk gets its share, never less than `PATCH_NO_PROGRESS_MIN_MS`. */
export const PATCH_NO_PROGRESS_MS = 60_000;
export const PATCH_NO_PROGRESS_MIN_MS = 15_000;
/** How long "create-note-from-upload" may take to answer. */
export const NOTE_CREATION_DEADLINE_MS = 30_000;
/** A running upload checks the clock this often; a check that comes more than
 *  `WAKE_GAP_MS` late means the machine slept. */
export const WAKE_CHECK_MS = 5_000;
export const WAKE_GAP_MS = 30_000;
