// Row ownership as the policies enforce it: user B reaches none of user A's rows or objects,
// whatever form of request B sends; afterwards A's data is exactly as it was.
import { createClient, type SupabaseClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { ADA, AUTHOR, BOB, reseed, startLibrary, type Library } from "./testing/library";

let library: Library;
const ADA_OBJECT = `${ADA}/take/recording.ogg`;
const ADA_BYTES = Buffer.from("ada's recording");

beforeAll(async () => {
  library = await startLibrary();
});
afterAll(() => library.standin.close());
beforeEach(async () => {
  reseed(library.standin);
  const { error } = await library.ada.storage
    .from("audio")
    .upload(ADA_OBJECT, ADA_BYTES, { contentType: "audio/ogg" });
  expect(error).toBeNull();
});

/** A's rows and objects, to compare before and after B's attempt. */
function adasData() {
  const { control } = library.standin;
  return {
    authors: control.rows("authors").filter((row) => row.user_id === ADA),
    books: control.rows("books").filter((row) => row.user_id === ADA),
    objects: control.objects("audio").filter((object) => object.name.startsWith(ADA)),
  };
}

interface Attempt {
  name: string;
  attempt: (bob: SupabaseClient) => PromiseLike<unknown>;
  /** What B gets back: the data, or the error's code. */
  answer: unknown;
}

const data = async (request: PromiseLike<{ data: unknown }>) => (await request).data;
const errorCode = async (request: PromiseLike<{ error: { code?: string } | null }>) =>
  (await request).error?.code;
/** The HTTP status of a storage error (a download's error carries the answer itself). */
const storageStatus = async (
  request: PromiseLike<{ error: { status?: number; originalError?: unknown } | null }>,
) => {
  const { error } = await request;
  return error?.status ?? (error?.originalError as Response | undefined)?.status;
};

const ATTEMPTS: Attempt[] = [
  {
    name: "read A's row by its id",
    attempt: (bob) => data(bob.from("authors").select("name").eq("id", AUTHOR.lovelace)),
    answer: [],
  },
  {
    name: "read every row: only B's own",
    attempt: (bob) => data(bob.from("books").select("title")),
    answer: [{ title: "Bob's Book" }],
  },
  {
    name: "count A's rows",
    attempt: async (bob) =>
      (await bob.from("books").select("*", { count: "exact", head: true }).eq("user_id", ADA))
        .count,
    answer: 0,
  },
  {
    name: "change A's row",
    attempt: (bob) =>
      data(bob.from("authors").update({ name: "Bob's now" }).eq("id", AUTHOR.lovelace).select()),
    answer: [],
  },
  {
    name: "hand B's row over to A",
    attempt: (bob) => errorCode(bob.from("authors").update({ user_id: ADA }).eq("id", AUTHOR.bobs)),
    answer: "42501",
  },
  {
    name: "delete A's rows",
    attempt: (bob) => data(bob.from("books").delete().eq("user_id", ADA).select()),
    answer: [],
  },
  {
    name: "insert a row in A's name",
    attempt: (bob) => errorCode(bob.from("authors").insert({ name: "forged", user_id: ADA })),
    answer: "42501",
  },
  {
    name: "upsert over A's row",
    attempt: (bob) =>
      errorCode(bob.from("authors").upsert({ id: AUTHOR.lovelace, name: "mine", user_id: BOB })),
    answer: "42501",
  },
  {
    name: "embed A's row through B's own reference to it",
    attempt: async (bob) => {
      await bob.from("books").insert({ title: "Pointer", author_id: AUTHOR.lovelace });
      return data(bob.from("books").select("title, authors(name)").eq("title", "Pointer"));
    },
    answer: [{ title: "Pointer", authors: null }],
  },
  {
    name: "embed A's rows under B's",
    attempt: (bob) => data(bob.from("authors").select("name, books!inner(title)")),
    answer: [{ name: "Bob's Author", books: [{ title: "Bob's Book" }] }],
  },
  {
    name: "read A's rows through a function",
    attempt: (bob) => data(bob.rpc("books_longer_than", { min_pages: 0 }).select("title")),
    answer: [{ title: "Bob's Book" }],
  },
  {
    name: "count A's rows through a function",
    attempt: (bob) => data(bob.rpc("book_count")),
    answer: 1,
  },
  {
    name: "change A's row through a function",
    attempt: (bob) =>
      data(bob.rpc("rename_author", { author: AUTHOR.lovelace, new_name: "Bob's now" })),
    answer: null,
  },
  {
    name: "download A's object",
    attempt: (bob) => storageStatus(bob.storage.from("audio").download(ADA_OBJECT)),
    answer: 404,
  },
  {
    name: "sign an address for A's object",
    attempt: (bob) => storageStatus(bob.storage.from("audio").createSignedUrl(ADA_OBJECT, 60)),
    answer: 404,
  },
  {
    name: "sign addresses for A's objects in a batch",
    attempt: async (bob) =>
      (await bob.storage.from("audio").createSignedUrls([ADA_OBJECT], 60)).data?.map(
        (entry) => entry.signedUrl,
      ),
    answer: [null],
  },
  {
    name: "list A's folder",
    attempt: (bob) => data(bob.storage.from("audio").list(ADA)),
    answer: [],
  },
  {
    name: "remove A's object",
    attempt: (bob) => data(bob.storage.from("audio").remove([ADA_OBJECT])),
    answer: [],
  },
  {
    name: "overwrite A's object",
    attempt: (bob) =>
      storageStatus(
        bob.storage.from("audio").upload(ADA_OBJECT, Buffer.from("bob"), { upsert: true }),
      ),
    answer: 403,
  },
];

describe("user B and user A's data", () => {
  it.each(ATTEMPTS)("B cannot $name", async ({ attempt, answer }) => {
    const before = adasData();
    expect(await attempt(library.bob)).toEqual(answer);
    expect(adasData()).toEqual(before);
  });

  it("leaves an anonymous caller nothing either", async () => {
    const anonymous = createClient(library.standin.url, library.standin.anonKey, {
      auth: { persistSession: false, autoRefreshToken: false, storageKey: "standin-anonymous" },
    });
    expect((await anonymous.from("authors").select("name")).data).toEqual([]);
    expect((await anonymous.rpc("book_count")).data).toBe(0);
    const forged = await anonymous.from("authors").insert({ name: "x", user_id: ADA });
    expect(forged.status).toBe(401);
    expect(forged.error?.code).toBe("42501");
    const download = await anonymous.storage.from("audio").download(ADA_OBJECT);
    expect(download.error).not.toBeNull();
  });

  it("gives A back exactly what A stored", async () => {
    const { data: blob } = await library.ada.storage.from("audio").download(ADA_OBJECT);
    expect(Buffer.from(await blob!.arrayBuffer())).toEqual(ADA_BYTES);
  });

  it("runs requests as roles that cannot bypass row-level security", () => {
    expect(
      library.standin.control.sql(
        `SELECT rolname, rolsuper, rolbypassrls FROM pg_roles
         WHERE rolname IN ('anon', 'authenticated') ORDER BY rolname`,
      ),
    ).toEqual([
      { rolname: "anon", rolsuper: false, rolbypassrls: false },
      { rolname: "authenticated", rolsuper: false, rolbypassrls: false },
    ]);
  });

  it("has row-level security on every table of the exposed schema", () => {
    const open = library.standin.control.sql(
      `SELECT relname FROM pg_class
       WHERE relnamespace = 'public'::regnamespace AND relkind IN ('r', 'p')
         AND NOT relrowsecurity`,
    );
    expect(open).toEqual([]);
  });
});
