// Traces of the stand-in in built files: it is test infrastructure and must not ship.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { STANDIN_MARKER } from "./marker";

/** Texts found only in the stand-in's code. */
const TRACES = [STANDIN_MARKER, "/__control", "standin.catalogue"];

function filesUnder(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? filesUnder(path) : [path];
  });
}

/** "file: trace" for every stand-in text in the folder's files. */
export function standinTraces(dir: string): string[] {
  return filesUnder(dir).flatMap((path) => {
    const text = readFileSync(path).toString("latin1");
    return TRACES.filter((trace) => text.includes(trace)).map(
      (trace) => `${relative(dir, path)}: ${trace}`,
    );
  });
}
