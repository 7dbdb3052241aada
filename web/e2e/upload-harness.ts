// The upload transport, the upload formats and the service client as one module that page tests
// import into a page (Chromium tests, and the stand-in build's page scripts).
import { currentWindowLabel, emit } from "../platform/native";
import { serviceClient } from "../platform/service";

export { serviceClient };
export { uploadBlobResumable, uploadFileResumable } from "../recording/upload";
export { compressForUpload, mimeForPath } from "../recording/upload-formats";

/** Tells the stand-in build (velka-standin) a value under `key`, naming the reporting window;
 *  it prints the report. */
export function report(key: string, value: unknown): Promise<void> {
  return emit("velka-standin:report", { window: currentWindowLabel() ?? "main", key, value });
}

/** Signs `email` in with the service client; throws the service's refusal. */
export async function signIn(email: string, password: string) {
  const { data, error } = await serviceClient.auth.signInWithPassword({ email, password });
  if (error) throw error;
  return data;
}
