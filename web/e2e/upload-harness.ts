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

/** What `find` answers once it answers something, asked every 100 ms; throws naming `what` once
 *  `timeoutMs` has passed. */
export async function until<T>(
  find: () => T | null | undefined | false,
  what: string,
  timeoutMs = 90_000,
): Promise<T> {
  for (let waited = 0; waited < timeoutMs; waited += 100) {
    const found = find();
    if (found) return found;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`timed out waiting for ${what}`);
}

/** The page's button whose text or accessible label is `name`. */
export function button(name: string): HTMLButtonElement | undefined {
  return [...document.querySelectorAll("button")].find(
    (candidate) =>
      candidate.textContent?.trim() === name || candidate.getAttribute("aria-label") === name,
  );
}

/** Types `value` into a React-controlled input as a user would. */
export function fill(input: HTMLInputElement, value: string): void {
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")?.set?.call(input, value);
  input.dispatchEvent(new Event("input", { bubbles: true }));
}

/** Signs in through the sign-in page's e-mail form and waits for the notes list. */
export async function signInThroughForm(email: string, password: string): Promise<void> {
  (await until(() => button("Continue with Email"), "the sign-in page")).click();
  const emailField = await until(
    () => document.querySelector<HTMLInputElement>('input[type="email"]'),
    "the form",
  );
  fill(emailField, email);
  fill(document.querySelector<HTMLInputElement>('input[type="password"]')!, password);
  (await until(() => button("Sign In"), "Sign In")).click();
  await until(() => document.querySelector('[data-page="NotesListPage"]'), "the notes list");
}

/** A failure as a report value. */
export function failure(error: unknown): { error: string } {
  return { error: String((error instanceof Error && error.message) || error) };
}
