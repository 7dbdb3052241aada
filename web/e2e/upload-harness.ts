// The upload transport, the upload formats and the service client as one module that page tests
// import into a page (Chromium tests, and the stand-in build's page scripts).
import { currentWindowLabel, emit } from "../platform/native";

export { serviceClient } from "../platform/service";
export { uploadBlobResumable, uploadFileResumable } from "../recording/upload";
export { compressForUpload, mimeForPath } from "../recording/upload-formats";

/** Tells the stand-in build (velka-standin) a value under `key`, naming the reporting window;
 *  it prints the report. */
export function report(key: string, value: unknown): Promise<void> {
  return emit("velka-standin:report", { window: currentWindowLabel() ?? "main", key, value });
}
