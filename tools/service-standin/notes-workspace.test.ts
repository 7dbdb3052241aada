// The notes workspace's hosted side: labels and their assignments, the note cascade, and
// "process-note" with the control call that ends it, each as two users see it.
import type { SupabaseClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startStandin, type Standin } from "./server";
import { ADA, addAdaAndBob, BOB, signedInClient } from "./testing/clients";

const NOTE = "00000000-0000-4000-8000-000000000001";
const AUDIO = "00000000-0000-4000-8000-0000000000a1";
const EVENT = "00000000-0000-4000-8000-0000000000e1";

let standin: Standin;
let ada: SupabaseClient;
let bob: SupabaseClient;

const signedIn = (email: string) => signedInClient(standin, email);

beforeAll(async () => {
  standin = await startStandin();
});
afterAll(() => standin.close());

beforeEach(async () => {
  const { control } = standin;
  control.reset();
  addAdaAndBob(standin);
  control.insertRows("audio_files", [{ id: AUDIO, user_id: ADA, storage_path: `${ADA}/a.ogg` }]);
  control.insertRows("notes", [{ id: NOTE, user_id: ADA, title: "Ada's", audio_file_id: AUDIO }]);
  const [label] = control.insertRows("labels", [{ user_id: ADA, name: "Work" }]);
  control.insertRows("note_labels", [{ note_id: NOTE, label_id: label.id, user_id: ADA }]);
  control.insertRows("tasks", [{ user_id: ADA, note_id: NOTE }]);
  control.insertRows("calendar_events", [
    {
      id: EVENT,
      user_id: ADA,
      title: "Standup",
      start_time: "2025-01-01T10:00:00Z",
      end_time: "2025-01-01T10:15:00Z",
    },
  ]);
  control.insertRows("note_calendar_events", [
    { note_id: NOTE, calendar_event_id: EVENT, user_id: ADA },
  ]);
  [ada, bob] = await Promise.all([signedIn("ada@example.com"), signedIn("bob@example.com")]);
});

const count = (table: string) => standin.control.rows(table).length;

describe("delete_note_cascade", () => {
  it("removes the caller's note with its labels, tasks and event links, keeping its audio", async () => {
    const { error } = await ada.rpc("delete_note_cascade", { p_note_id: NOTE });
    expect(error).toBeNull();
    expect(["notes", "note_labels", "tasks", "note_calendar_events"].map(count)).toEqual([
      0, 0, 0, 0,
    ]);
    expect(["audio_files", "labels", "calendar_events"].map(count)).toEqual([1, 1, 1]);
  });

  it("refuses another user's note, or none, and removes nothing", async () => {
    for (const attempt of [
      bob.rpc("delete_note_cascade", { p_note_id: NOTE }),
      ada.rpc("delete_note_cascade", { p_note_id: "00000000-0000-4000-8000-00000000dead" }),
    ]) {
      const { error } = await attempt;
      expect(error?.message).toBe("Note not found");
    }
    expect(["notes", "note_labels", "tasks", "note_calendar_events"].map(count)).toEqual([
      1, 1, 1, 1,
    ]);
  });
});

describe("labels", () => {
  it("refuses a second label of the same name for one user only, with 23505", async () => {
    const { error } = await ada.from("labels").insert({ name: "Work", user_id: ADA });
    expect(error).toMatchObject({ code: "23505" });
    expect(error?.message).toContain("duplicate");
    const bobs = await bob.from("labels").insert({ name: "Work", user_id: BOB });
    expect(bobs.error).toBeNull();
  });

  it("deleting a label removes its assignments", async () => {
    const [label] = standin.control.rows("labels");
    const { error } = await ada.from("labels").delete().eq("id", label.id);
    expect(error).toBeNull();
    expect(count("note_labels")).toBe(0);
    expect(count("notes")).toBe(1);
  });

  it("a user reaches only their own labels and assigns them only to their own notes", async () => {
    const [label] = standin.control.rows("labels");
    expect((await bob.from("labels").select("*")).data).toEqual([]);
    expect((await bob.from("note_labels").select("*")).data).toEqual([]);
    const [bobsLabel] = standin.control.insertRows("labels", [{ user_id: BOB, name: "Mine" }]);
    const onAdasNote = await bob
      .from("note_labels")
      .insert({ note_id: NOTE, label_id: bobsLabel.id, user_id: BOB });
    expect(onAdasNote.error?.code).toBe("42501");
    const [bobsNote] = standin.control.insertRows("notes", [{ user_id: BOB }]);
    const adasLabel = await bob
      .from("note_labels")
      .insert({ note_id: bobsNote.id, label_id: label.id, user_id: BOB });
    expect(adasLabel.error?.code).toBe("42501");
  });
});

describe("process-note", () => {
  const invoke = (client: SupabaseClient, body: unknown) =>
    client.functions.invoke("process-note", { body: body as Record<string, unknown> });

  it("sets the caller's note to processing; the control ends it ready or failed", async () => {
    const { error } = await invoke(ada, { noteId: NOTE, force_retranscribe: true });
    expect(error).toBeNull();
    const status = () => standin.control.rows("notes")[0].status;
    expect(status()).toBe("processing");
    standin.control.finishProcessing(NOTE, "failed");
    expect(status()).toBe("failed");
    standin.control.finishProcessing(NOTE, "ready");
    expect(status()).toBe("ready");
    expect(() => standin.control.finishProcessing(NOTE, "done" as never)).toThrow(/"done"/);
  });

  it.each([
    ["another user's note", "bob", { noteId: NOTE }, 404, "Note not found"],
    ["no such note", "ada", { noteId: "not-an-id" }, 404, "Note not found"],
    ["no note id", "ada", {}, 400, "noteId is required"],
  ])("refuses %s", async (_, who, body, status, message) => {
    const { error } = await invoke(who === "bob" ? bob : ada, body);
    const answer = (error as { context: Response }).context;
    expect(answer.status).toBe(status);
    expect(await answer.json()).toEqual({ error: message });
    expect(standin.control.rows("notes")[0].status).toBeNull();
  });
});
