// Fails when the built pages hold any of the stand-in. Run after the build:
// `vite-node tools/service-standin/check-dist.ts web/dist`.
import { existsSync } from "node:fs";
import { standinTraces } from "./bundle-traces";

const dir = process.argv[2] ?? "web/dist";
if (!existsSync(dir)) {
  console.error(`[check-dist] ${dir} does not exist; build the pages first`);
  process.exit(1);
}
const found = standinTraces(dir);
if (found.length > 0) {
  console.error(`[check-dist] ${dir} holds the service stand-in:\n${found.join("\n")}`);
  process.exit(1);
}
console.log(`[check-dist] ${dir}: no trace of the service stand-in`);
