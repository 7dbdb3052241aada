// Builds the page-test harness (upload transport, upload formats and service client) as one ES
// module that page scripts of the stand-in build import. The service address and key come from
// VITE_SERVICE_URL and VITE_SERVICE_ANON_KEY, as for the pages.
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
      entry: `${root}/web/e2e/upload-harness.ts`,
      formats: ["es"],
      fileName: () => "upload-harness.js",
    },
  },
});
