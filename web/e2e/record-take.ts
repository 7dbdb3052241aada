// The user's way to a stopped take in a takes suite's window: "Quick note", then Stop from the
// recording indicator.
import type { Page } from "playwright-core";
import { expect, vi } from "vitest";
import type { DesktopHost } from "./desktop-host";

const SETTLE = { timeout: 30_000, interval: 100 };

/** Records and stops a take; answers its Ogg file, the one the upload sends. */
export async function recordAndStop(page: Page, host: DesktopHost): Promise<string> {
  await page.getByRole("button", { name: "Quick note" }).click();
  await page.getByRole("button", { name: "Recording" }).waitFor();
  await vi.waitFor(() => expect(host.windows.has("recording-indicator")).toBe(true), SETTLE);
  await host.emit("velka:indicator:stop");
  await page.getByRole("button", { name: "Quick note" }).waitFor();
  const compressed = await vi.waitFor(() => {
    const [call] = host.argsOf("compress_recording_file_opus") as Array<{ path: string }>;
    expect(call).toBeDefined();
    return call.path;
  }, SETTLE);
  return compressed.replace(/\.wav$/, ".ogg");
}
