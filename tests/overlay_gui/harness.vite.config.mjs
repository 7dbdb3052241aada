// Builds the main window's overlay launchers as one ES module with their real export names, which
// the GUI test imports into the application's own main page.
import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";

const root = fileURLToPath(new URL("../..", import.meta.url));

export default defineConfig({
  root,
  publicDir: false,
  logLevel: "warn",
  build: {
    emptyOutDir: true,
    minify: false,
    lib: {
      entry: `${root}/web/recording/overlay-launchers.ts`,
      formats: ["es"],
      fileName: () => "launchers.js",
    },
  },
});
