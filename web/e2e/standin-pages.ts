// The pages built against the hosted-service stand-in: the service address and client key are
// build-time settings, so the e2e run builds its own copy into a temporary folder.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { build } from "vite";
import { integrationBuildSettings, type Standin } from "../../tools/service-standin";

const webRoot = join(__dirname, "..");

export interface StandinBuild {
  directory: string;
  remove(): void;
}

/** Runs `work` with the build settings that point the pages at `standin`. */
async function withStandinSettings<T>(standin: Standin, work: () => Promise<T>): Promise<T> {
  // NODE_ENV is "test" inside the test runner; the pages are built as they ship.
  const settings = {
    NODE_ENV: "production",
    VITE_SERVICE_URL: standin.url,
    VITE_SERVICE_ANON_KEY: standin.anonKey,
    ...integrationBuildSettings(standin.url),
  };
  const saved = Object.fromEntries(Object.keys(settings).map((key) => [key, process.env[key]]));
  Object.assign(process.env, settings);
  try {
    return await work();
  } finally {
    for (const [key, value] of Object.entries(saved)) {
      if (value === undefined) delete process.env[key];
      else process.env[key] = value;
    }
  }
}

export async function buildPagesFor(standin: Standin): Promise<StandinBuild> {
  const directory = mkdtempSync(join(tmpdir(), "velka-standin-pages-"));
  await withStandinSettings(standin, () =>
    build({
      configFile: join(webRoot, "vite.config.ts"),
      mode: "production",
      logLevel: "error",
      build: { outDir: directory, emptyOutDir: true },
    }),
  );
  return { directory, remove: () => rmSync(directory, { recursive: true, force: true }) };
}

/** Builds the module `entry` (relative to web/) against `standin` as `name`.js into a folder of
 *  its own, beside an empty page `blank.html` that can import it. */
export async function buildModuleFor(
  standin: Standin,
  entry: string,
  name: string,
): Promise<StandinBuild> {
  const directory = mkdtempSync(join(tmpdir(), "velka-standin-module-"));
  await withStandinSettings(standin, () =>
    build({
      configFile: false,
      root: webRoot,
      mode: "production",
      logLevel: "error",
      publicDir: false,
      build: {
        outDir: directory,
        emptyOutDir: true,
        lib: { entry: join(webRoot, entry), formats: ["es"], fileName: () => `${name}.js` },
      },
    }),
  );
  writeFileSync(join(directory, "blank.html"), "<!doctype html><title>blank</title>\n");
  return { directory, remove: () => rmSync(directory, { recursive: true, force: true }) };
}
