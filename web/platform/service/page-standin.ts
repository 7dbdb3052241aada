// Test support: the hosted-service stand-in on 127.0.0.1, with the page's modules loaded afresh
// so that their service client talks to it. Import page modules dynamically after `start`.
import { vi } from "vitest";
import { startStandin, type Standin } from "../../../tools/service-standin";

export const PASSWORD = "correct-horse";

export async function startPageStandin(): Promise<Standin> {
  const standin = await startStandin();
  vi.stubEnv("VITE_SERVICE_URL", standin.url);
  vi.stubEnv("VITE_SERVICE_ANON_KEY", standin.anonKey);
  vi.resetModules();
  return standin;
}

export function stopPageStandin(standin: Standin | undefined): Promise<void> {
  vi.unstubAllEnvs();
  return standin?.close() ?? Promise.resolve();
}

/** Before a test: an empty stand-in holding the user `email` (password PASSWORD), the page's
 *  modules to be loaded afresh, and the client's warning about being evaluated again silenced.
 *  Answers the user's id. */
export function resetWithUser(standin: Standin, email = "ada@example.com"): string {
  standin.control.reset();
  const { id } = standin.control.addUser({ email, password: PASSWORD });
  vi.resetModules();
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  return id;
}

/** Signs the page's service client (as loaded now) in with PASSWORD. */
export async function signInPageClient(email = "ada@example.com"): Promise<void> {
  const { serviceClient } = await import("./client");
  await serviceClient.auth.signInWithPassword({ email, password: PASSWORD });
}
