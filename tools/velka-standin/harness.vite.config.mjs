// Builds the page-test harnesses (the upload transport, upload formats and service client; the
// streaming session and its PCM source; the look at a page in the real window) as ES modules that
// page scripts of the stand-in build import. The service addresses and key come from
// VITE_SERVICE_URL, VITE_SERVICE_ANON_KEY and VITE_STREAM_ENDPOINT, as for the pages.
import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";

const root = fileURLToPath(new URL("../..", import.meta.url));

export default defineConfig({
  root,
  publicDir: false,
  logLevel: "warn",
  build: {
    emptyOutDir: true,
    lib: {
      entry: {
        "upload-harness": `${root}/web/e2e/upload-harness.ts`,
        "streaming-harness": `${root}/web/e2e/streaming-harness.ts`,
        "window-harness": `${root}/web/e2e/window-harness.ts`,
      },
      formats: ["es"],
      fileName: (_format, name) => `${name}.js`,
    },
  },
});
