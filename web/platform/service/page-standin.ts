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
