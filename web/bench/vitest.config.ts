// The web benchmarks (`npm run bench`): Vitest benches in Node, no service stand-in.
import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    root: fileURLToPath(new URL(".", import.meta.url)),
    environment: "node",
    benchmark: { include: ["**/*.bench.ts"] },
  },
});
