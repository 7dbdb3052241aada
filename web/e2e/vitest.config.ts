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
    testTimeout: 60_000,
    hookTimeout: 60_000,
    // Every file runs a Chromium against a stand-in of its own: one file per two cores keeps the
    // machine from being so loaded that a page misses a moment a test looks for.
    maxWorkers: Math.max(1, Math.floor(availableParallelism() / 2)),
    // A test that fails runs once more: on a loaded machine a page now and then misses a moment a
    // test waits for. A test that fails twice fails the run.
    retry: 1,
    // A page under a loaded machine can take seconds to settle; a poll waits as long as a locator.
    expect: { poll: { timeout: 10_000 } },
  },
});
