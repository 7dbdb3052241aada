// "merge-notes": the caller's own ready notes, sent oldest first, become one new note naming the
// originals' audio; it reaches a subscriber through realtime.
import type { SupabaseClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import WebSocket from "ws";
import { startStandin, type Standin } from "./server";
import { ADA, addAdaAndBob, BOB, signedInClient } from "./testing/clients";

let standin: Standin;
let ada: SupabaseClient;

/** A note of `userId` recorded on `day` of March 2025 with its own audio record; answers both ids. */
function seedNote(userId: string, day: number, fields: Record<string, unknown> = {}) {
  const [audio] = standin.control.insertRows("audio_files", [
    { user_id: userId, storage_path: `${userId}/${day}/recording.ogg` },
  ]);
  const [note] = standin.control.insertRows("notes", [
    {
      user_id: userId,
      title: `Day ${day}`,
      status: "ready",
      recorded_at: `2025-03-${String(day).padStart(2, "0")}T10:00:00Z`,
      audio_file_id: audio.id,
      audio_file_ids: [audio.id],
      ...fields,
    },
  ]);
  return { note: String(note.id), audio: String(audio.id) };
}

async function merge(noteIds: unknown) {
  const { data, error } = await ada.functions.invoke<{ noteId: string }>("merge-notes", {
    body: { noteIds },
  });
  if (!error) return { status: 200, body: data as unknown };
  const response = (error as { context?: Response }).context;
  return { status: response?.status, body: (await response?.json()) as unknown };
}

const notesOf = (userId: string) =>
  standin.control.rows("notes").filter((row) => row.user_id === userId);

beforeAll(async () => {
  standin = await startStandin();
});
afterAll(() => standin.close());

beforeEach(async () => {
  standin.control.reset();
  addAdaAndBob(standin);
  ada = await signedInClient(standin, "ada@example.com", {
    realtime: { transport: WebSocket as never },
  });
});

describe("merge-notes", () => {
  it("makes a new ready note naming the originals' audio oldest first, and keeps the originals", async () => {
    const first = seedNote(ADA, 1);
    const second = seedNote(ADA, 2, { recorded_at: null, created_at: "2025-03-02T10:00:00Z" });
    const third = seedNote(ADA, 3, { status: "" });

    const answer = await merge([first.note, second.note, third.note]);

    expect(answer.status).toBe(200);
    const { noteId } = answer.body as { noteId: string };
    const created = notesOf(ADA).find((row) => row.id === noteId);
    expect(created).toMatchObject({
      status: "ready",
      title: "Day 1",
      audio_file_id: first.audio,
      audio_file_ids: [first.audio, second.audio, third.audio],
      created_via: "merge",
    });
    expect(notesOf(ADA)).toHaveLength(4);
  });

  it("names each audio once when an original is itself a merge", async () => {
    const first = seedNote(ADA, 1);
    const second = seedNote(ADA, 2);
    const merged = seedNote(ADA, 3, { audio_file_ids: [first.audio, second.audio] });
    const answer = await merge([first.note, merged.note]);
    const { noteId } = answer.body as { noteId: string };
    expect(notesOf(ADA).find((row) => row.id === noteId)?.audio_file_ids).toEqual([
      first.audio,
      second.audio,
    ]);
  });

  it.each([
    ["newest first", (ids: string[]) => [ids[1], ids[0]], 400, "noteIds must be oldest first"],
    ["one note", (ids: string[]) => [ids[0]], 400, "Merge takes 2 to 10 notes"],
    ["a repeated note", (ids: string[]) => [ids[0], ids[0]], 400, "noteIds must not repeat a note"],
    ["no list", () => "x", 400, "noteIds must be a list of note ids"],
    ["a note not found", (ids: string[]) => [ids[0], crypto.randomUUID()], 404, "Note not found"],
  ])("refuses %s and writes nothing", async (_case, pick, status, error) => {
    const ids = [seedNote(ADA, 1).note, seedNote(ADA, 2).note];
    expect(await merge(pick(ids))).toEqual({ status, body: { error } });
    expect(notesOf(ADA)).toHaveLength(2);
  });

  it("refuses eleven notes", async () => {
    const ids = Array.from({ length: 11 }, (_, index) => seedNote(ADA, index + 1).note);
    expect((await merge(ids)).status).toBe(400);
  });

  it("refuses another user's note, also one shared with the caller", async () => {
    const own = seedNote(ADA, 1);
    const bobs = seedNote(BOB, 2);
    standin.control.insertRows("note_shares", [
      { note_id: bobs.note, owner_id: BOB, invited_emails: ["ada@example.com"] },
    ]);
    expect(await merge([own.note, bobs.note])).toEqual({
      status: 404,
      body: { error: "Note not found" },
    });
    expect(notesOf(ADA)).toHaveLength(1);
    expect(notesOf(BOB)).toHaveLength(1);
  });

  it.each(["processing", "pending", "failed"])("refuses a note still %s", async (status) => {
    const ids = [seedNote(ADA, 1).note, seedNote(ADA, 2, { status }).note];
    expect(await merge(ids)).toEqual({
      status: 400,
      body: { error: "Only ready notes can be merged" },
    });
  });

  it("sends the new note to the caller's realtime subscription", async () => {
    const ids = [seedNote(ADA, 1).note, seedNote(ADA, 2).note];
    const inserted: string[] = [];
    const statuses: string[] = [];
    const channel = ada
      .channel("notes-updates")
      .on("postgres_changes", { event: "INSERT", schema: "public", table: "notes" }, (change) =>
        inserted.push(String((change.new as { id: string }).id)),
      )
      .subscribe((status) => statuses.push(status));
    await vi.waitFor(() => expect(statuses).toContain("SUBSCRIBED"));

    const { noteId } = (await merge(ids)).body as { noteId: string };

    await vi.waitFor(() => expect(inserted).toEqual([noteId]));
    await ada.removeChannel(channel);
  });
});
