// Every row of the contract table names a function or procedure the stand-in serves as the row
// says: a built-in function is in the function table, a procedure exists with exactly the
// arguments the row sends.
import { readFileSync } from "node:fs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { isBuiltInFunction } from "./functions";
import { startStandin, type Standin } from "./server";

interface ContractRow {
  name: string;
  kind: string;
  sends: string;
  standin: string;
}

function contractRows(): ContractRow[] {
  const text = readFileSync(new URL("./hosted-contract.md", import.meta.url), "utf8");
  const lines = text.split("\n").filter((line) => line.startsWith("|"));
  const cells = (line: string) =>
    line
      .slice(1, -1)
      .split("|")
      .map((cell) => cell.trim());
  const header = cells(lines[0]);
  return lines.slice(2).map((line) => {
    const row = Object.fromEntries(cells(line).map((cell, index) => [header[index], cell]));
    return { name: row.name, kind: row.kind, sends: row.sends, standin: row["stand-in"] };
  });
}

const backticked = (text: string) => [...text.matchAll(/`([^`]+)`/g)].map((match) => match[1]);

let standin: Standin;
beforeAll(async () => {
  standin = await startStandin();
});
afterAll(() => standin.close());

const rows = contractRows();

describe("the hosted contract table", () => {
  it("lists each name once, as a function or a procedure", () => {
    expect(rows.length).toBeGreaterThan(0);
    expect(new Set(rows.map((row) => row.name)).size).toBe(rows.length);
    for (const row of rows) expect(["function", "procedure"]).toContain(row.kind);
  });

  it.each(rows.filter((row) => row.kind === "function"))(
    "function $name is built in or scripted as the row says",
    ({ name, standin: answeredBy }) => {
      expect(answeredBy).toMatch(/^(built in|scripted)/);
      expect(isBuiltInFunction(name)).toBe(answeredBy.startsWith("built in"));
    },
  );

  it.each(rows.filter((row) => row.kind === "procedure"))(
    "procedure $name takes exactly the arguments the row sends",
    ({ name, sends }) => {
      const found = standin.control.sql(
        // Input arguments only: a RETURNS TABLE's columns are named arguments of mode "t".
        `SELECT coalesce(array(
           SELECT a.name FROM unnest(p.proargnames, p.proargmodes) AS a(name, mode)
           WHERE a.mode IS NULL OR a.mode IN ('i', 'b', 'v')), '{}') AS names
         FROM pg_proc p WHERE p.pronamespace = 'public'::regnamespace AND p.proname = $1`,
        [name],
      );
      expect(found).toHaveLength(1);
      expect([...(found[0].names as string[])].sort()).toEqual(backticked(sends).sort());
    },
  );
});
