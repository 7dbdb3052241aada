// A private home for a program a benchmark starts: its own data, configuration and runtime
// folders, so that no run sees another's files.
import { mkdirSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export interface PrivateHome {
  home: string;
  env: Record<string, string>;
}

/** A fresh home named after `prefix`; `cache`, when given, is shared from one run to the next. */
export function privateHome(prefix: string, cache?: string): PrivateHome {
  const home = mkdtempSync(join(tmpdir(), prefix));
  const env: Record<string, string> = { ...(process.env as Record<string, string>) };
  for (const [name, sub] of [
    ["HOME", ""],
    ["XDG_DATA_HOME", "data"],
    ["XDG_CONFIG_HOME", "config"],
    ["XDG_RUNTIME_DIR", "run"],
  ]) {
    mkdirSync(join(home, sub), { recursive: true, mode: 0o700 });
    env[name] = join(home, sub);
  }
  if (cache) env.XDG_CACHE_HOME = cache;
  return { home, env };
}
