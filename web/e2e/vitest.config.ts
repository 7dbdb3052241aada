// The built pages in headless Chromium (`npm run test:pages` builds them first).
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
    // A page under a loaded machine can take seconds to settle; a poll waits as long as a locator.
    expect: { poll: { timeout: 10_000 } },
  },
});
