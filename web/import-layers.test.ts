// The lint's layer rules, run through ESLint: an import against the direction, a circle and an
// unresolvable path each fail the lint. The made-up imports are linted as the contents of test
// modules, which nothing imports, so that they close no circle of their own.
import { join } from "node:path";
import { ESLint } from "eslint";
import { describe, expect, it } from "vitest";

const repoRoot = join(__dirname, "..");
const LAYER_RULES = ["import/no-restricted-paths", "import/no-cycle", "import/no-unresolved"];
const eslint = new ESLint({ cwd: repoRoot, ignore: false });

function layerRulesBroken(results: ESLint.LintResult[]): string[] {
  return results.flatMap((result) =>
    result.messages
      .map((message) => message.ruleId ?? `fatal: ${message.message}`)
      .filter((rule) => LAYER_RULES.includes(rule) || rule.startsWith("fatal")),
  );
}

/** The layer rules that an import of `target`, linted as the module at `path`, breaks. */
async function rulesBrokenByImport(path: string, target: string): Promise<string[]> {
  const source = `import * as target from "${target}";\nvoid target;\n`;
  return layerRulesBroken(await eslint.lintText(source, { filePath: join(repoRoot, path) }));
}

// Each lint walks the import graph of the whole interface: seconds on a busy machine.
describe("web import layers", { timeout: 30_000 }, () => {
  it.each([
    ["web/platform/flags.test.ts", "../app/App"],
    ["web/platform/flags.test.ts", "../recording/updater"],
    ["web/platform/service/refresh-guard.test.ts", "../../account/user-settings"],
    ["web/platform/flags.test.ts", "../overlays/toast-params"],
    ["web/overlays/toast-params.test.ts", "../recording/overlay-launchers"],
    ["web/overlays/toast-params.test.ts", "../app/window-switch"],
    ["web/recording/RecordingProvider.test.tsx", "../app/layout/Sidebar"],
    ["web/notes/memory/MemoryStoreProvider.test.tsx", "../../overlays/toast-params"],
    ["web/app/window-switch.test.tsx", "../e2e/static-server"],
  ])("%s may not import %s", async (path, target) => {
    expect(await rulesBrokenByImport(path, target)).toEqual(["import/no-restricted-paths"]);
  });

  it.each([
    ["web/app/window-switch.test.tsx", "../overlays/toast-params"],
    ["web/app/window-switch.test.tsx", "../recording/updater"],
    ["web/app/window-switch.test.tsx", "../platform/storage"],
    ["web/recording/RecordingProvider.test.tsx", "../account/user-settings"],
    ["web/recording/RecordingProvider.test.tsx", "../platform/native"],
    ["web/overlays/toast-params.test.ts", "../platform/i18n"],
    ["web/platform/flags.test.ts", "./service"],
  ])("%s may import %s", async (path, target) => {
    expect(await rulesBrokenByImport(path, target)).toEqual([]);
  });

  it("refuses a relative import that does not resolve", async () => {
    expect(await rulesBrokenByImport("web/platform/flags.test.ts", "./no-such-module")).toEqual([
      "import/no-unresolved",
    ]);
  });

  it("refuses a circle", async () => {
    const results = await eslint.lintFiles([join(repoRoot, "web/test/fixtures/import-cycle")]);
    expect(layerRulesBroken(results)).toEqual(["import/no-cycle", "import/no-cycle"]);
  });
});
