// The built pages in headless Chromium (`npm run test:pages` builds them first).
import { availableParallelism } from "node:os";
import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    root: fileURLToPath(new URL("..", import.meta.url)),
    include: ["e2e/**/*.test.ts"],
    environment: "node",
    globalSetup: ["../tools/service-standin/global-setup.ts"],
    // A failed test leaves screenshots, console lines and requests in e2e/screenshots/failures/.
    setupFiles: ["./e2e/keep-failures.ts"],
    testTimeout: 60_000,
    hookTimeout: 60_000,
    // Every file runs a Chromium against a stand-in of its own: one file per two cores keeps the
    // machine from being so loaded that a page misses a moment a test looks for.
    maxWorkers: Math.max(1, Math.floor(availableParallelism() / 2)),
    // A page under a loaded machine can take seconds to settle; a poll waits as long as a locator.
    expect: { poll: { timeout: 10_000 } },
  },
});
