import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { standinTraces } from "./bundle-traces";
import { STANDIN_MARKER } from "./marker";

describe("traces of the stand-in in a build", () => {
  let dir: string;
  afterEach(() => rmSync(dir, { recursive: true, force: true }));

  it("finds the stand-in's texts in nested files and nothing in a clean build", () => {
    dir = mkdtempSync(join(tmpdir(), "velka-bundle-"));
    mkdirSync(join(dir, "assets"));
    writeFileSync(join(dir, "index.html"), "<script src=/assets/app.js></script>");
    writeFileSync(join(dir, "assets", "app.js"), "fetch(url + '/rest/v1/devices')");
    expect(standinTraces(dir)).toEqual([]);
    writeFileSync(
      join(dir, "assets", "chunk.js"),
      `const s="${STANDIN_MARKER}";fetch("/__control/reset")`,
    );
    expect(standinTraces(dir)).toEqual([
      `assets/chunk.js: ${STANDIN_MARKER}`,
      "assets/chunk.js: /__control",
    ]);
  });
});
