// The "chat" function as two users meet it: a streamed reply that makes and stores a chat, the
// scope check (own notes, notes shared with the caller's address, own label), the chats and
// messages each user reaches, and the control's scripted body cuts and endings.
import type { SupabaseClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import WebSocket from "ws";
import { startStandin, type Standin } from "./server";
import { ADA, addAdaAndBob, BOB, signedInClient } from "./testing/clients";

const ADA_NOTE = "00000000-0000-4000-8000-000000000001";
const BOB_NOTE = "00000000-0000-4000-8000-000000000002";
const SHARED_NOTE = "00000000-0000-4000-8000-000000000003";

let standin: Standin;
let ada: SupabaseClient;
let bob: SupabaseClient;
let labelId: string;

const signedIn = (email: string) =>
  signedInClient(standin, email, { realtime: { transport: WebSocket as never } });

beforeAll(async () => {
  standin = await startStandin();
});
afterAll(() => standin.close());

beforeEach(async () => {
  const { control } = standin;
  control.reset();
  addAdaAndBob(standin);
  control.insertRows("notes", [
    { id: ADA_NOTE, user_id: ADA, title: "Ada's" },
    { id: BOB_NOTE, user_id: BOB, title: "Bob's" },
    { id: SHARED_NOTE, user_id: BOB, title: "Shared with Ada" },
  ]);
  control.insertRows("note_shares", [
    { note_id: SHARED_NOTE, owner_id: BOB, invited_emails: ["ada@example.com"] },
  ]);
  [{ id: labelId }] = control.insertRows("labels", [{ user_id: ADA, name: "Work" }]) as Array<{
    id: string;
  }>;
  ada = await signedIn("ada@example.com");
  bob = await signedIn("bob@example.com");
});

async function post(client: SupabaseClient, body: unknown): Promise<Response> {
  const { data } = await client.auth.getSession();
  return fetch(`${standin.url}/functions/v1/chat`, {
    method: "POST",
    headers: {
      "Content-Type": "application/json",
      "Authorization": `Bearer ${data.session!.access_token}`,
      "Accept": "text/event-stream",
    },
    body: JSON.stringify(body),
  });
}

/** The body's chunks as they arrived, as bytes. */
async function chunksOf(response: Response): Promise<Uint8Array[]> {
  const chunks: Uint8Array[] = [];
  const reader = response.body!.getReader();
  for (;;) {
    const { done, value } = await reader.read();
    if (done) return chunks;
    chunks.push(value);
  }
}

const text = (chunks: Uint8Array[]) => Buffer.concat(chunks).toString("utf8");

function events(body: string) {
  return body
    .split(/\r?\n\r?\n/)
    .filter(Boolean)
    .map((block) => ({
      event: /^event: (.*)$/m.exec(block)![1],
      data: JSON.parse(/^data: (.*)$/m.exec(block)![1].replace(/\r$/, "")) as Record<
        string,
        unknown
      >,
    }));
}

describe("the chat function", () => {
  it("makes a chat, streams meta, deltas and done, and stores both messages", async () => {
    const response = await post(ada, { message: "What happened?", noteIds: [ADA_NOTE] });
    expect(response.status).toBe(200);
    expect(response.headers.get("content-type")).toBe("text/event-stream");
    const received = events(text(await chunksOf(response)));
    const [meta, ...rest] = received;
    expect(meta.event).toBe("meta");
    expect(meta.data).toMatchObject({ title: "What happened?", model: { id: "quill-large" } });
    expect(rest.at(-1)!.event).toBe("done");
    const reply = rest
      .filter((event) => event.event === "delta")
      .map((event) => event.data.text)
      .join("");
    const { data: chats } = await ada.from("chats").select("*");
    expect(chats).toEqual([
      expect.objectContaining({
        id: meta.data.chatId,
        status: "idle",
        note_id: ADA_NOTE,
        note_ids: [ADA_NOTE],
      }),
    ]);
    const { data: messages } = await ada
      .from("chat_messages")
      .select("id, role, content, status")
      .order("created_at");
    expect(messages).toEqual([
      expect.objectContaining({ role: "user", content: "What happened?", status: "complete" }),
      { id: meta.data.messageId, role: "assistant", content: reply, status: "complete" },
    ]);
    const { data: bobsView } = await bob.from("chat_messages").select("id");
    expect(bobsView).toEqual([]);
  });

  it("sends the messages' inserts and the chat's updates to the owner's channels", async () => {
    const first = events(text(await chunksOf(await post(ada, { message: "Open" }))));
    const chatId = String(first[0].data.chatId);
    const seen: string[] = [];
    const statuses: string[] = [];
    const channel = ada
      .channel(`chat-${chatId}`)
      .on(
        "postgres_changes",
        {
          event: "INSERT",
          schema: "public",
          table: "chat_messages",
          filter: `chat_id=eq.${chatId}`,
        },
        (change) => seen.push(`insert:${String((change.new as { role: string }).role)}`),
      )
      .on(
        "postgres_changes",
        { event: "UPDATE", schema: "public", table: "chats", filter: `id=eq.${chatId}` },
        (change) => seen.push(`status:${String((change.new as { status: string }).status)}`),
      )
      .subscribe((status) => statuses.push(status));
    await vi.waitFor(() => expect(statuses).toContain("SUBSCRIBED"));
    await chunksOf(await post(ada, { message: "Again", chatId }));
    await vi.waitFor(() =>
      expect(seen).toEqual(["status:processing", "insert:user", "insert:assistant", "status:idle"]),
    );
    await ada.removeChannel(channel);
  });

  it.each([
    ["another user's note", { noteIds: [BOB_NOTE] }, 403],
    ["one of several notes not reachable", { noteIds: [ADA_NOTE, BOB_NOTE] }, 403],
    ["a note id that is no id", { noteIds: ["x"] }, 403],
    ["another user's label", { labelId: "00000000-0000-4000-8000-0000000000ff" }, 403],
    ["a chat of another user", { chatId: "00000000-0000-4000-8000-0000000000cc" }, 404],
    ["an empty message", { message: " " }, 400],
  ])("refuses %s", async (_case, fields, status) => {
    const response = await post(ada, { message: "Hi", ...fields });
    expect(response.status).toBe(status);
    const { data } = await ada.from("chats").select("id");
    expect(data).toEqual([]);
  });

  it("answers about a note shared with the caller's address and about the caller's label", async () => {
    for (const scope of [{ noteIds: [SHARED_NOTE] }, { labelId }]) {
      const response = await post(ada, { message: "Scoped", ...scope });
      expect(response.status).toBe(200);
      // Read to the end: a reply left streaming would still be writing during the next reset.
      expect(events(text(await chunksOf(response))).at(-1)?.event).toBe("done");
    }
    expect((await post(bob, { message: "Ada's", noteIds: [ADA_NOTE] })).status).toBe(403);
  });

  it("continues a chat without a title in its meta", async () => {
    const first = events(text(await chunksOf(await post(ada, { message: "One" }))));
    const chatId = first[0].data.chatId;
    const second = events(text(await chunksOf(await post(ada, { message: "Two", chatId }))));
    expect(second[0].data).toEqual(expect.objectContaining({ chatId }));
    expect(second[0].data).not.toHaveProperty("title");
    const { count } = await ada.from("chat_messages").select("id", { count: "exact" });
    expect(count).toBe(4);
  });

  it("cuts the body where the script says, with its separator and ending", async () => {
    standin.control.scriptChat({
      deltas: ["é", "ok"],
      separator: "\r\n\r\n",
      cuts: [3, 200],
      chunkDelayMs: 50,
      ending: "error",
      errorMessage: "model down",
      times: 1,
    });
    const chunks = await chunksOf(await post(ada, { message: "Cut" }));
    const body = text(chunks);
    expect(body.split("\r\n\r\n").filter(Boolean)).toHaveLength(4);
    expect(events(body).at(-1)).toEqual({ event: "error", data: { message: "model down" } });
    expect(chunks[0].byteLength).toBe(3);
    const { data } = await ada
      .from("chat_messages")
      .select("content, status")
      .eq("role", "assistant");
    expect(data).toEqual([{ content: "éok", status: "error" }]);
  });

  it("answers a scripted failure status without storing, and an end without done", async () => {
    standin.control.scriptChat({ status: 500, times: 1 });
    standin.control.scriptChat({ ending: "none", times: 1 });
    expect((await post(ada, { message: "Fail" })).status).toBe(500);
    const ended = events(text(await chunksOf(await post(ada, { message: "Cut short" }))));
    expect(ended.map((event) => event.event)).not.toContain("done");
    const { data } = await ada.from("chats").select("status");
    expect(data).toEqual([{ status: "idle" }]);
  });

  it("lists only enabled models", async () => {
    const { data } = await ada.from("llm_models").select("id").order("sort_order");
    expect(data!.map((row) => row.id)).toEqual(["quill-large", "quill-fast", "scribe-2"]);
  });
});
