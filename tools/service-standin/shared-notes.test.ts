// The shared-note functions and names: who reads a share by its token ("get-shared-note"), the
// copy "import-shared-note" makes once per user, and whose names `get_display_names` answers.
import type { SupabaseClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startStandin, type Standin } from "./server";
import { ADA, addAdaAndBob, BOB, PASSWORD, signedInClient } from "./testing/clients";

const CY = "cccccccc-0000-4000-8000-00000000000c";
const NOTE = "00000000-0000-4000-8000-000000000001";
const TEMPLATE = "11111111-0000-4000-8000-000000000001";
const TOKEN = "share-token-1";

let standin: Standin;
const clients: Record<string, SupabaseClient> = {};

async function accessToken(who: string) {
  const { data } = await clients[who].auth.getSession();
  return data.session?.access_token ?? "";
}

/** A call by plain fetch, as the pages make it; `who` null calls with the public key alone. */
async function call(
  who: string | null,
  name: string,
  { method = "POST", query = "", body }: { method?: string; query?: string; body?: unknown } = {},
) {
  const headers: Record<string, string> = { apikey: standin.anonKey };
  if (who) headers.Authorization = `Bearer ${await accessToken(who)}`;
  if (body !== undefined) headers["Content-Type"] = "application/json";
  const response = await fetch(`${standin.url}/functions/v1/${name}${query}`, {
    method,
    headers,
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return { status: response.status, body: (await response.json()) as Record<string, unknown> };
}

const readShare = (who: string | null, token = TOKEN, extra = "") =>
  call(who, "get-shared-note", {
    method: "GET",
    query: `?${new URLSearchParams({ token })}${extra}`,
  });
const importShare = (who: string, token: unknown = TOKEN) =>
  call(who, "import-shared-note", { body: { token } });

const setMode = (mode: string) =>
  standin.control.sql("UPDATE public.note_shares SET access_mode = $1", [mode]);

beforeAll(async () => {
  standin = await startStandin();
});
afterAll(() => standin.close());

beforeEach(async () => {
  const { control } = standin;
  control.reset();
  addAdaAndBob(standin);
  control.addUser({ id: CY, email: "cy@example.com", password: PASSWORD });
  control.insertRows("user_settings", [
    { user_id: ADA, display_name: "Ada Lovelace" },
    { user_id: CY, display_name: "Cy Young" },
  ]);
  control.insertRows("audio_files", [
    { id: "22222222-0000-4000-8000-000000000001", user_id: ADA, storage_path: `${ADA}/a.ogg` },
  ]);
  control.insertRows("notes", [
    {
      id: NOTE,
      user_id: ADA,
      title: "Roadmap",
      status: "ready",
      created_at: "2025-03-03T15:00:00Z",
      recorded_at: "2025-03-03T14:00:00Z",
      audio_file_id: "22222222-0000-4000-8000-000000000001",
    },
  ]);
  control.insertRows("summary_templates", [{ id: TEMPLATE, user_id: null, name: "Decisions" }]);
  control.insertRows("note_summaries", [
    {
      note_id: NOTE,
      user_id: ADA,
      title: null,
      content: "First",
      created_at: "2025-03-03T15:01:00Z",
    },
    {
      note_id: NOTE,
      user_id: ADA,
      title: "Own title",
      content: "Second",
      template_id: TEMPLATE,
      created_at: "2025-03-03T15:02:00Z",
    },
  ]);
  control.insertRows("note_shares", [
    { note_id: NOTE, owner_id: ADA, share_token: TOKEN, invited_emails: ["bob@example.com"] },
  ]);
  for (const who of ["ada", "bob", "cy"]) {
    clients[who] = await signedInClient(standin, `${who}@example.com`);
  }
});

describe("get-shared-note", () => {
  it("answers an invitee the note, its summaries in order with their template names, and the owner", async () => {
    expect(await readShare("bob")).toEqual({
      status: 200,
      body: {
        note: { id: NOTE, title: "Roadmap", created_at: "2025-03-03T15:00:00+00:00" },
        summaries: [
          {
            id: expect.any(String),
            title: null,
            content: "First",
            created_at: expect.any(String),
            summary_templates: null,
          },
          {
            id: expect.any(String),
            title: "Own title",
            content: "Second",
            created_at: expect.any(String),
            summary_templates: { name: "Decisions" },
          },
        ],
        owner: { id: ADA, display_name: "Ada Lovelace", email: "ada@example.com" },
      },
    });
  });

  it("admits the owner of an only-invited share and refuses anyone else, whatever the request names", async () => {
    expect((await readShare("ada")).status).toBe(200);
    const refused = await readShare("cy", TOKEN, "&email=bob%40example.com");
    expect(refused).toEqual({
      status: 403,
      body: { error: "You do not have access to this note", access_denied: true },
    });
  });

  it("admits every signed-in caller once the share is open to anyone with the link", async () => {
    setMode("anyone_with_link");
    expect((await readShare("cy")).body.note).toMatchObject({ id: NOTE, title: "Roadmap" });
    expect((await readShare(null)).status).toBe(401);
  });

  it.each([
    ["no caller", null, TOKEN, 401],
    ["an unknown token", "bob", "nope", 404],
    ["an empty token", "bob", "", 400],
  ])("refuses %s", async (_case, who, token, status) => {
    const answer = await readShare(who, token);
    expect(answer.status).toBe(status);
    expect(answer.body.error).toEqual(expect.any(String));
  });

  it("answers GET only", async () => {
    expect((await call("bob", "get-shared-note", { body: { token: TOKEN } })).status).toBe(405);
  });
});

describe("import-shared-note", () => {
  const copiesOf = (userId: string) =>
    standin.control
      .rows("notes")
      .filter((note) => note.user_id === userId && note.source_note_id === NOTE);

  it("copies the title and summaries into one note of the caller's, without audio", async () => {
    const answer = await importShare("bob");
    expect(answer.status).toBe(200);
    const [copy] = copiesOf(BOB);
    expect(answer.body).toEqual({ note_id: copy.id });
    expect(copy).toMatchObject({ title: "Roadmap", status: "ready", audio_file_id: null });
    expect(copy.audio_file_ids).toEqual([]);
    const { data } = await clients.bob
      .from("note_summaries")
      .select("title, content, summary_templates(name)")
      .eq("note_id", copy.id)
      .order("created_at");
    expect(data).toEqual([
      { title: null, content: "First", summary_templates: null },
      { title: "Own title", content: "Second", summary_templates: { name: "Decisions" } },
    ]);
    const { data: own } = await clients.bob.from("notes").select("id").eq("source_note_id", NOTE);
    expect(own).toEqual([{ id: copy.id }]);
  });

  it("makes no second copy, neither on a later import nor on two at once", async () => {
    await Promise.all([importShare("bob"), importShare("bob")]);
    const again = await importShare("bob");
    const copies = copiesOf(BOB);
    expect(copies).toHaveLength(1);
    expect(again.body).toEqual({ note_id: copies[0].id, already_imported: true });
    const summaries = standin.control
      .rows("note_summaries")
      .filter((row) => row.note_id === copies[0].id);
    expect(summaries).toHaveLength(2);
  });

  it("refuses a caller the share does not admit and copies nothing", async () => {
    const refused = await importShare("cy");
    expect(refused).toMatchObject({ status: 403, body: { access_denied: true } });
    expect((await importShare("bob", 42)).status).toBe(400);
    expect(copiesOf(CY)).toEqual([]);
    setMode("anyone_with_link");
    expect((await importShare("cy")).status).toBe(200);
    expect(copiesOf(CY)).toHaveLength(1);
  });
});

describe("get_display_names", () => {
  const names = async (who: string) => {
    const { data, error } = await clients[who].rpc("get_display_names", {
      user_ids: [ADA, BOB, CY],
    });
    expect(error).toBeNull();
    return data as Array<{ user_id: string; display_name: string | null }>;
  };

  it("answers the caller and the owners who share with the caller's address, no one else", async () => {
    expect(await names("bob")).toEqual([
      { user_id: ADA, display_name: "Ada Lovelace" },
      { user_id: BOB, display_name: null },
    ]);
    expect(await names("cy")).toEqual([{ user_id: CY, display_name: "Cy Young" }]);
  });

  it("answers nobody signed out", async () => {
    await clients.bob.auth.signOut();
    const { data } = await clients.bob.rpc("get_display_names", { user_ids: [ADA] });
    expect(data ?? []).toEqual([]);
  });
});
