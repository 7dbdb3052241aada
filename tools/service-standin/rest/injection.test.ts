// Hostile text in values and in the select, order and filter syntax: a value always matches
// literally in eq, in and logic trees; a name or syntax the grammar does not have is refused with PGRST100 (or, for a
// well-formed name, the unknown-column error), and the database is left as it was.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { reseed, startLibrary, type Library } from "../testing/library";

let library: Library;
let token: string;

beforeAll(async () => {
  library = await startLibrary();
  token = (await library.ada.auth.getSession()).data.session!.access_token;
});
afterAll(() => library.standin.close());
beforeEach(() => reseed(library.standin));

async function get(query: string) {
  const response = await fetch(`${library.standin.url}/rest/v1/authors?${query}`, {
    headers: { apikey: library.standin.anonKey, Authorization: `Bearer ${token}` },
  });
  return { status: response.status, body: (await response.json()) as unknown };
}

/** The value as it stands inside double quotes in a list or logic tree. */
const quoted = (value: string) => `"${value.replaceAll("\\", "\\\\").replaceAll('"', '\\"')}"`;

const VALUES = [
  "Robert'); DROP TABLE public.authors; --",
  'a "quoted" name',
  "commas, inside, it",
  "(parentheses) and ) alone",
  "semi;colon",
  "back\\slash",
  "100% literal_",
  "dots.in.it",
];

const SYNTAX: Array<{ name: string; query: string; code: string }> = [
  { name: "a statement after a column", query: "select=name;drop table authors", code: "PGRST100" },
  { name: "a sub-select", query: "select=name,(select 1)", code: "PGRST100" },
  {
    name: "a closing parenthesis after a quoted column",
    query: `select=${encodeURIComponent('"name"); drop table authors; --')}`,
    code: "PGRST100",
  },
  { name: "a cast", query: "select=name::text", code: "PGRST100" },
  { name: "a JSON path", query: "select=profile->>lang", code: "PGRST100" },
  { name: "a doubled quote", query: `select=${encodeURIComponent('"na""me"')}`, code: "PGRST100" },
  {
    name: "a quoted name, taken literally",
    query: `select=${encodeURIComponent('"name; drop table authors"')}`,
    code: "42703",
  },
  {
    name: "a hint with a statement",
    query: "select=name,books!inner;drop(title)",
    code: "PGRST100",
  },
  { name: "an order with a statement", query: "select=name&order=name;drop", code: "PGRST100" },
  {
    name: "an order in SQL's own words",
    query: "select=name&order=name%20desc%20nulls%20first",
    code: "PGRST100",
  },
  { name: "a filter column that is SQL", query: "select=name&name%3Bdrop=eq.x", code: "42703" },
  { name: "an operator that is SQL", query: "select=name&name=or%201=1.x", code: "PGRST100" },
  { name: "an unclosed list", query: "select=name&name=in.(a,b", code: "PGRST100" },
  { name: "text after a list", query: "select=name&name=in.(a);drop", code: "PGRST100" },
  { name: "an unclosed quote in a tree", query: `select=name&or=(name.eq."a)`, code: "PGRST100" },
  { name: "is with SQL", query: "select=name&born=is.null;drop", code: "PGRST100" },
  { name: "a limit that is SQL", query: "select=name&limit=1;drop", code: "PGRST100" },
];

describe("hostile text", () => {
  it.each(VALUES)("matches %j literally in eq, in and or", async (value) => {
    const { error } = await library.ada.from("authors").insert({ name: value });
    expect(error).toBeNull();
    const expected = [{ name: value }];
    expect((await get(`select=name&name=eq.${encodeURIComponent(value)}`)).body).toEqual(expected);
    const list = encodeURIComponent(`(${quoted(value)},"nobody at all")`);
    expect((await get(`select=name&name=in.${list}`)).body).toEqual(expected);
    const tree = encodeURIComponent(`(name.eq.${quoted(value)},born.eq.0)`);
    expect((await get(`select=name&or=${tree}`)).body).toEqual(expected);
    expect(library.standin.control.rows("authors")).toHaveLength(6);
  });

  it.each(SYNTAX)("refuses $name", async ({ query, code }) => {
    const { status, body } = await get(query);
    expect(status).toBe(400);
    expect((body as { code: string }).code).toBe(code);
    expect(library.standin.control.rows("authors")).toHaveLength(5);
  });
});
