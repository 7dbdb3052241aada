// The start command as native tests use it: `npm run standin`, a seeded user signing in, and
// SIGTERM stopping the service and removing everything it made.
import { spawn } from "node:child_process";
import { chmodSync, existsSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createClient } from "@supabase/supabase-js";
import { describe, expect, it } from "vitest";
import { CLUSTER_ENV } from "./db/cluster";

describe("npm run standin", () => {
  it("prints its address, key and folder, signs a seeded user in and cleans up on SIGTERM", async () => {
    // A temporary folder of its own, so other runs' folders never count.
    const temporary = mkdtempSync(join(tmpdir(), "velka-standin-main-"));
    chmodSync(temporary, 0o755); // the server runs as the postgres user when the test is root
    const env: NodeJS.ProcessEnv = { ...process.env, TMPDIR: temporary };
    delete env[CLUSTER_ENV];
    const child = spawn(
      "npm",
      ["run", "--silent", "standin", "--", "--port", "0", "--user", "ada@example.com:pw"],
      { env, stdio: ["ignore", "pipe", "inherit"] },
    );
    const exited = new Promise<number | null>((resolve) => child.once("exit", resolve));
    const printed = await new Promise<Record<string, string>>((resolve, reject) => {
      let output = "";
      child.stdout.on("data", (chunk: Buffer) => {
        output += chunk.toString();
        const settings = Object.fromEntries(
          [...output.matchAll(/^(STANDIN_\w+)=(.*)$/gm)].map((match) => [match[1], match[2]]),
        );
        if (settings.STANDIN_STORAGE) resolve(settings);
      });
      child.once("exit", () => reject(new Error(`The stand-in stopped early:\n${output}`)));
    });
    expect(printed.STANDIN_URL).toMatch(/^http:\/\/127\.0\.0\.1:\d+$/);
    expect(printed.STANDIN_PUBLIC_KEY).toMatch(/^sb_publishable_[0-9A-Za-z]{31}$/);
    expect(existsSync(printed.STANDIN_STORAGE)).toBe(true);

    const client = createClient(printed.STANDIN_URL, printed.STANDIN_PUBLIC_KEY, {
      auth: { persistSession: false, autoRefreshToken: false },
    });
    const { data, error } = await client.auth.signInWithPassword({
      email: "ada@example.com",
      password: "pw",
    });
    expect(error).toBeNull();
    expect(data.user?.email).toBe("ada@example.com");

    child.kill("SIGTERM");
    expect(await exited).toBe(0);
    expect(existsSync(printed.STANDIN_STORAGE)).toBe(false);
    expect(readdirSync(temporary)).toEqual([]);
    rmSync(temporary, { recursive: true });
  }, 30_000);
});
