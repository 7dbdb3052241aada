import { fileURLToPath } from "node:url";
import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";
import { brandFonts } from "./build/brand-fonts";

const webRoot = fileURLToPath(new URL(".", import.meta.url));

export default defineConfig({
  root: webRoot,
  // The host serves the pages at the root of its own origin (velka-app://localhost/).
  base: "/",
  publicDir: "public",
  plugins: [brandFonts(), react(), tailwindcss()],
  server: { host: "127.0.0.1", port: 1420, strictPort: true },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsDir: "assets",
  },
  test: {
    root: webRoot,
    environment: "jsdom",
    include: ["**/*.test.{ts,tsx}"],
    exclude: ["e2e/**", "dist/**", "node_modules/**"],
    setupFiles: ["./test/setup.ts"],
    // One PostgreSQL server for the run; each service stand-in makes its own database on it.
    globalSetup: ["../tools/service-standin/global-setup.ts"],
    // Tests against the stand-in make real requests and database writes; a busy machine can
    // stretch one past Vitest's 5 s default without anything being wrong.
    testTimeout: 20_000,
    restoreMocks: true,
    unstubGlobals: true,
  },
});
