// The table service through supabase-js: one case per form of request the app's client sends,
// with the rows, status, count and headers it must answer.
import type { SupabaseClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { ADA, AUTHOR, OBRIEN, reseed, startLibrary, type Library } from "../testing/library";

let library: Library;

beforeAll(async () => {
  library = await startLibrary();
});
afterAll(() => library.standin.close());
beforeEach(() => reseed(library.standin));

interface Answer {
  data: unknown;
  error: { code?: string } | null;
  count?: number | null;
  status: number;
}

interface Case {
  name: string;
  query: (client: SupabaseClient) => PromiseLike<Answer>;
  data?: unknown;
  status?: number;
  count?: number;
  error?: string;
  headers?: Record<string, string>;
}

const names = (...list: string[]) => list.map((name) => ({ name }));

const CASES: Case[] = [
  {
    name: "columns, ordered ascending (nulls last)",
    query: (db) => db.from("authors").select("name, born").order("born"),
    data: [
      { name: "Ada Lovelace", born: 1815 },
      { name: OBRIEN, born: 1911 },
      { name: "Alan Turing", born: 1912 },
      { name: "Nobody", born: null },
    ],
    headers: { "content-range": "0-3/*" },
  },
  {
    name: "an alias",
    query: (db) => db.from("authors").select("who:name").eq("born", 1815),
    data: [{ who: "Ada Lovelace" }],
  },
  {
    name: "a to-one embedding: an object, or null",
    query: (db) =>
      db
        .from("books")
        .select("title, author:authors(name)")
        .in("title", ["Orphan", "Notes on the Engine"])
        .order("title"),
    data: [
      { title: "Notes on the Engine", author: { name: "Ada Lovelace" } },
      { title: "Orphan", author: null },
    ],
  },
  {
    name: "a to-many embedding, ordered and limited inside",
    query: (db) =>
      db
        .from("authors")
        .select("name, books(title)")
        .eq("name", "Alan Turing")
        .order("title", { referencedTable: "books", ascending: false })
        .limit(1, { referencedTable: "books" }),
    data: [{ name: "Alan Turing", books: [{ title: "On Computable Numbers" }] }],
  },
  {
    name: "!inner with a filter on the embedded rows",
    query: (db) =>
      db.from("authors").select("name, books!inner(title)").gt("books.pages", 35).order("name"),
    data: [
      { name: "Ada Lovelace", books: [{ title: "Notes on the Engine" }] },
      { name: "Alan Turing", books: [{ title: "On Computable Numbers" }] },
      { name: OBRIEN, books: [{ title: "The Third Policeman" }] },
    ],
  },
  {
    name: "a filter on embedded rows keeps every parent",
    query: (db) =>
      db.from("authors").select("name, books(title)").eq("books.pages", 30).order("name"),
    data: [
      { name: "Ada Lovelace", books: [] },
      { name: "Alan Turing", books: [{ title: "Computing Machinery" }] },
      { name: "Nobody", books: [] },
      { name: OBRIEN, books: [] },
    ],
  },
  {
    name: "rows without an embedded row (is.null on the embedding)",
    query: (db) => db.from("authors").select("name, books(title)").is("books", null),
    data: [{ name: "Nobody", books: [] }],
  },
  {
    name: "ordered by a to-one embedded column",
    query: (db) =>
      db.from("books").select("title, authors(name)").order("authors(name)").order("title"),
    data: [
      { title: "Notes on the Engine", authors: { name: "Ada Lovelace" } },
      { title: "Computing Machinery", authors: { name: "Alan Turing" } },
      { title: "On Computable Numbers", authors: { name: "Alan Turing" } },
      { title: "The Third Policeman", authors: { name: OBRIEN } },
      { title: "Orphan", authors: null },
    ],
  },
  {
    name: "eq",
    query: (db) => db.from("authors").select("name").eq("born", 1912),
    data: names("Alan Turing"),
  },
  {
    name: "neq leaves nulls out",
    query: (db) => db.from("authors").select("name").neq("born", 1912).order("name"),
    data: names("Ada Lovelace", OBRIEN),
  },
  {
    name: "gt, lte",
    query: (db) => db.from("authors").select("name").gt("born", 1815).lte("born", 1911),
    data: names(OBRIEN),
  },
  {
    name: "gte, lt",
    query: (db) =>
      db.from("authors").select("name").gte("born", 1815).lt("born", 1912).order("born"),
    data: names("Ada Lovelace", OBRIEN),
  },
  {
    name: "like with % and with *",
    query: (db) => db.from("authors").select("name").like("name", "A%").like("name", "*ing"),
    data: names("Alan Turing"),
  },
  {
    name: "ilike",
    query: (db) => db.from("authors").select("name").ilike("name", "%LOVE%"),
    data: names("Ada Lovelace"),
  },
  {
    name: "in, with a value holding commas and parentheses",
    query: (db) => db.from("authors").select("name").in("name", [OBRIEN, "Nobody"]).order("name"),
    data: names("Nobody", OBRIEN),
  },
  {
    name: "is null",
    query: (db) => db.from("authors").select("name").is("born", null),
    data: names("Nobody"),
  },
  {
    name: "not is null",
    query: (db) => db.from("authors").select("name").not("born", "is", null).order("name"),
    data: names("Ada Lovelace", "Alan Turing", OBRIEN),
  },
  {
    name: "contains on an array",
    query: (db) => db.from("authors").select("name").contains("tags", ["math"]).order("name"),
    data: names("Ada Lovelace", "Alan Turing"),
  },
  {
    name: "contains on JSON",
    query: (db) => db.from("authors").select("name").contains("profile", { field: "cs" }),
    data: names("Alan Turing"),
  },
  {
    name: "not in",
    query: (db) => db.from("authors").select("name").not("born", "in", "(1815,1912)"),
    data: names(OBRIEN),
  },
  {
    name: "or",
    query: (db) =>
      db.from("authors").select("name").or("born.eq.1815,name.eq.Nobody").order("name"),
    data: names("Ada Lovelace", "Nobody"),
  },
  {
    name: "or with a nested and",
    query: (db) =>
      db
        .from("authors")
        .select("name")
        .or("and(born.gt.1900,born.lt.1912),name.eq.Nobody")
        .order("name"),
    data: names("Nobody", OBRIEN),
  },
  {
    name: "or with a quoted value and an in list",
    query: (db) =>
      db
        .from("authors")
        .select("name")
        .or(`name.eq."O'Brien, Flann (novelist)",born.in.(1815,1)`)
        .order("name"),
    data: names("Ada Lovelace", OBRIEN),
  },
  {
    name: "descending with nulls first",
    query: (db) =>
      db.from("authors").select("name").order("born", { ascending: false, nullsFirst: true }),
    data: names("Nobody", "Alan Turing", OBRIEN, "Ada Lovelace"),
  },
  {
    name: "ascending with nulls first",
    query: (db) =>
      db.from("authors").select("name").order("born", { ascending: true, nullsFirst: true }),
    data: names("Nobody", "Ada Lovelace", OBRIEN, "Alan Turing"),
  },
  {
    name: "range with an exact count: part of the whole",
    query: (db) => db.from("authors").select("name", { count: "exact" }).order("name").range(1, 2),
    data: names("Alan Turing", "Nobody"),
    count: 4,
    status: 206,
    headers: { "content-range": "1-2/4" },
  },
  {
    name: "limit",
    query: (db) => db.from("authors").select("name").order("name").limit(1),
    data: names("Ada Lovelace"),
  },
  {
    name: "an offset past the end",
    query: (db) => db.from("authors").select("name", { count: "exact" }).range(9, 10),
    error: "PGRST103",
    status: 416,
  },
  {
    name: "an exact count without rows (HEAD)",
    query: (db) => db.from("authors").select("*", { count: "exact", head: true }).gt("born", 1900),
    data: null,
    count: 2,
    headers: { "content-range": "0-1/2" },
  },
  {
    name: "one object",
    query: (db) => db.from("authors").select("name, born").eq("born", 1815).single(),
    data: { name: "Ada Lovelace", born: 1815 },
  },
  {
    name: "one object requested, none found",
    query: (db) => db.from("authors").select("name").eq("born", 1).single(),
    error: "PGRST116",
    status: 406,
  },
  {
    name: "maybe one object, none found",
    query: (db) => db.from("authors").select("name").eq("born", 1).maybeSingle(),
    data: null,
  },
  {
    name: "insert reading back, defaults filled in",
    query: (db) =>
      db.from("authors").insert({ name: "Grace Hopper", born: 1906 }).select("name, born, tags"),
    data: [{ name: "Grace Hopper", born: 1906, tags: [] }],
    status: 201,
  },
  {
    name: "insert of several rows: a missing column is null",
    query: (db) =>
      db
        .from("authors")
        .insert([{ name: "X", born: 1 }, { name: "Y" }])
        .select("name, born"),
    data: [
      { name: "X", born: 1 },
      { name: "Y", born: null },
    ],
    status: 201,
  },
  {
    name: "insert with missing=default",
    query: (db) =>
      db
        .from("authors")
        .insert([{ name: "Z" }, { name: "W", tags: ["t"] }], { defaultToNull: false })
        .select("name, tags"),
    data: [
      { name: "Z", tags: [] },
      { name: "W", tags: ["t"] },
    ],
    status: 201,
  },
  {
    name: "insert without reading back",
    query: (db) => db.from("authors").insert({ name: "Quiet" }),
    data: null,
    status: 201,
  },
  {
    name: "insert reading back an embedding",
    query: (db) =>
      db
        .from("books")
        .insert({ title: "Sketch", author_id: AUTHOR.lovelace })
        .select("title, authors(name)")
        .single(),
    data: { title: "Sketch", authors: { name: "Ada Lovelace" } },
    status: 201,
  },
  {
    name: "upsert merging on the conflict target",
    query: (db) =>
      db
        .from("authors")
        .upsert({ id: AUTHOR.lovelace, name: "Ada King", born: 1815 }, { onConflict: "id" })
        .select("name, tags"),
    data: [{ name: "Ada King", tags: ["math", "poetry"] }],
    status: 201,
  },
  {
    name: "upsert ignoring duplicates",
    query: (db) =>
      db
        .from("authors")
        .upsert({ id: AUTHOR.lovelace, name: "changed" }, { ignoreDuplicates: true })
        .select("name"),
    data: [],
    status: 201,
  },
  {
    name: "update reading back",
    query: (db) => db.from("authors").update({ born: 1816 }).eq("born", 1815).select("name, born"),
    data: [{ name: "Ada Lovelace", born: 1816 }],
  },
  {
    name: "update without reading back",
    query: (db) => db.from("authors").update({ born: 1 }).eq("name", "Nobody"),
    data: null,
    status: 204,
  },
  {
    name: "delete reading back, embedded rows gone with it",
    query: (db) => db.from("authors").delete().eq("name", "Alan Turing").select("name"),
    data: names("Alan Turing"),
  },
  {
    name: "delete with an exact count",
    query: (db) => db.from("books").delete({ count: "exact" }).lt("pages", 40),
    data: null,
    count: 3,
    status: 204,
  },
  {
    name: "rpc answering a scalar, counting only the caller's rows",
    query: (db) => db.rpc("book_count"),
    data: 5,
  },
  {
    name: "rpc by GET",
    query: (db) => db.rpc("book_count", {}, { get: true }),
    data: 5,
  },
  {
    name: "rpc answering a set, with select, filter and order",
    query: (db) =>
      db
        .rpc("books_longer_than", { min_pages: 35 })
        .select("title")
        .lt("pages", 100)
        .order("title"),
    data: [{ title: "Notes on the Engine" }, { title: "On Computable Numbers" }],
  },
  {
    name: "rpc with array and JSON arguments, defaults for the rest",
    query: (db) => db.rpc("echo_args", { a: 1, b: ["x", "y,z"], c: { k: [1] } }),
    data: { a: 1, b: ["x", "y,z"], c: { k: [1] } },
  },
  {
    name: "rpc returning nothing",
    query: (db) => db.rpc("rename_author", { author: AUTHOR.nobody, new_name: "Somebody" }),
    data: null,
    status: 204,
  },
  {
    name: "rpc of an unknown function",
    query: (db) => db.rpc("no_such_function"),
    error: "PGRST202",
    status: 404,
  },
  {
    name: "rpc missing a required argument",
    query: (db) => db.rpc("echo_args", { b: [] }),
    error: "PGRST202",
    status: 404,
  },
  {
    name: "an unknown column",
    query: (db) => db.from("authors").select("colour"),
    error: "42703",
    status: 400,
  },
  {
    name: "an unknown table",
    query: (db) => db.from("nothing").select("*"),
    error: "PGRST205",
    status: 404,
  },
  {
    name: "an embedding without a relationship",
    query: (db) => db.from("authors").select("name, devices(name)"),
    error: "PGRST200",
    status: 400,
  },
  {
    name: "a value the column's type refuses",
    query: (db) => db.from("authors").select("name").eq("born", "nineteen"),
    error: "22P02",
    status: 400,
  },
  {
    name: "a NOT NULL column left out",
    query: (db) => db.from("authors").insert({ born: 1 }),
    error: "23502",
    status: 400,
  },
  {
    name: "an unknown column in the body",
    query: (db) => db.from("authors").insert({ name: "X", colour: "red" }),
    error: "PGRST204",
    status: 400,
  },
  {
    name: "an unsupported operator",
    query: (db) => db.from("authors").select("name").filter("name", "fts", "ada"),
    error: "PGRST100",
    status: 400,
  },
];

describe("the table service through supabase-js", () => {
  it.each(CASES)("$name", async (testCase) => {
    const answer = await testCase.query(library.ada);
    if (testCase.error) {
      expect(answer.error?.code).toBe(testCase.error);
    } else {
      expect(answer.error).toBeNull();
      expect(answer.data).toEqual(testCase.data);
    }
    expect(answer.status).toBe(testCase.status ?? 200);
    if (testCase.count !== undefined) expect(answer.count).toBe(testCase.count);
    const headers = library.lastHeaders.get(library.ada)!;
    for (const [name, value] of Object.entries(testCase.headers ?? {})) {
      expect(headers.get(name)).toBe(value);
    }
  });

  it.each([
    ["a Range header", "select=name&order=name", { Range: "1-2" }, ["Alan Turing", "Nobody"]],
    [
      "and=()",
      "select=name&and=(born.gt.1800,born.lt.1912)&order=name",
      {},
      ["Ada Lovelace", OBRIEN],
    ],
    [
      "not.or=()",
      "select=name&not.or=(born.is.null,born.eq.1912)&order=name",
      {},
      ["Ada Lovelace", OBRIEN],
    ],
    [
      "a filter inside an embedding's or=()",
      "select=name,books!inner(title)&books.or=(pages.eq.30,pages.eq.60)&order=name",
      {},
      ["Ada Lovelace", "Alan Turing"],
    ],
  ])("reads with %s", async (_form, query, headers, expected) => {
    const token = (await library.ada.auth.getSession()).data.session!.access_token;
    const response = await fetch(`${library.standin.url}/rest/v1/authors?${query}`, {
      headers: { apikey: library.standin.anonKey, Authorization: `Bearer ${token}`, ...headers },
    });
    const rows = (await response.json()) as Array<{ name: string }>;
    expect(rows.map((row) => row.name)).toEqual(expected);
  });

  it("keeps what the writes changed", async () => {
    await library.ada.from("authors").update({ born: 1816 }).eq("id", AUTHOR.lovelace);
    await library.ada.from("authors").delete().eq("name", "Nobody");
    await library.ada
      .from("authors")
      .upsert({ id: AUTHOR.turing, name: "A. M. Turing", born: 1912 }, { onConflict: "id" });
    const rows = library.standin.control.rows("authors").filter((row) => row.user_id === ADA);
    expect(rows.map((row) => [row.name, row.born]).sort()).toEqual([
      ["A. M. Turing", 1912],
      ["Ada Lovelace", 1816],
      [OBRIEN, 1911],
    ]);
  });

  it("rolls a single-object write back when it touched more than one row", async () => {
    const { error } = await library.ada
      .from("authors")
      .update({ born: 2000 })
      .not("born", "is", null)
      .select("name")
      .single();
    expect(error?.code).toBe("PGRST116");
    const born = library.standin.control.rows("authors").map((row) => row.born);
    expect(born).not.toContain(2000);
  });

  it("reads new tables and functions that a test adds through SQL", async () => {
    library.standin.control.sql(`
      CREATE TABLE public.shelves (id serial PRIMARY KEY, label text);
      ALTER TABLE public.shelves ENABLE ROW LEVEL SECURITY;
      CREATE POLICY "everyone reads shelves" ON public.shelves FOR SELECT USING (true);
      INSERT INTO public.shelves (label) VALUES ('top');`);
    const { data } = await library.ada.from("shelves").select("label");
    expect(data).toEqual([{ label: "top" }]);
  });
});
