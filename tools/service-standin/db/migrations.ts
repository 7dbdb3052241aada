// The numbered SQL migrations under sql/, applied in order to the run's template database.
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import type pg from "pg";

// Paths from the module's own file name: pages' tests replace the global URL class.
export const MIGRATIONS_DIR = join(dirname(fileURLToPath(import.meta.url)), "..", "sql");
const MIGRATION_NAME = /^\d{3}_[a-z0-9_]+\.sql$/;

function migrationFiles(): string[] {
  const files = readdirSync(MIGRATIONS_DIR).filter((name) => name.endsWith(".sql"));
  const misnamed = files.filter((name) => !MIGRATION_NAME.test(name));
  if (misnamed.length > 0) {
    throw new Error(`Migrations must be named NNN_name.sql: ${misnamed.join(", ")}`);
  }
  return files.sort();
}

/** Applies every migration, each file in one transaction, then records the rows they seeded so
 *  that a reset can bring them back. */
export async function applyMigrations(client: pg.Client): Promise<void> {
  for (const name of migrationFiles()) {
    const text = readFileSync(join(MIGRATIONS_DIR, name), "utf8");
    try {
      await client.query(`BEGIN;\n${text}\n;COMMIT;`);
    } catch (error) {
      await client.query("ROLLBACK").catch(() => undefined);
      throw new Error(`Migration ${name} failed: ${(error as Error).message}`);
    }
  }
  await client.query("SELECT standin.snapshot_seed_rows()");
}
