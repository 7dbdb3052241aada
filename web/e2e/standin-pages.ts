// The pages built against the hosted-service stand-in: the service address and client key are
// build-time settings, so the e2e run builds its own copy into a temporary folder.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { build } from "vite";
import type { Standin } from "../../tools/service-standin";

const webRoot = join(__dirname, "..");

export interface StandinBuild {
  directory: string;
  remove(): void;
}

export async function buildPagesFor(standin: Standin): Promise<StandinBuild> {
  const directory = mkdtempSync(join(tmpdir(), "velka-standin-pages-"));
  // NODE_ENV is "test" inside the test runner; the pages are built as they ship.
  const settings = {
    NODE_ENV: "production",
    VITE_SERVICE_URL: standin.url,
    VITE_SERVICE_ANON_KEY: standin.anonKey,
  };
  const saved = Object.fromEntries(Object.keys(settings).map((key) => [key, process.env[key]]));
  Object.assign(process.env, settings);
  try {
    await build({
      configFile: join(webRoot, "vite.config.ts"),
      mode: "production",
      logLevel: "error",
      build: { outDir: directory, emptyOutDir: true },
    });
  } finally {
    for (const [key, value] of Object.entries(saved)) {
      if (value === undefined) delete process.env[key];
      else process.env[key] = value;
    }
  }
  return { directory, remove: () => rmSync(directory, { recursive: true, force: true }) };
}
