// A note's items against the service stand-in: read with their note title and owner, earliest
// due first, and read again whenever one of that note's items changes.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Standin } from "../../../tools/service-standin";
import { PASSWORD, startPageStandin, stopPageStandin } from "../../platform/service/page-standin";
import type { Task } from "./task-model";

const PATIENCE = { timeout: 5000 };
let standin: Standin;
let ada: string;
let noteId: string;
let otherNoteId: string;

beforeAll(async () => {
  standin = await startPageStandin();
});
afterAll(() => stopPageStandin(standin));

beforeEach(async () => {
  standin.control.reset();
  ada = standin.control.addUser({ email: "ada@example.com", password: PASSWORD }).id;
  const notes = standin.control.insertRows("notes", [
    { user_id: ada, title: "Weekly sync" },
    { user_id: ada, title: "Other" },
  ]);
  [noteId, otherNoteId] = notes.map((note) => String(note.id));
  const [profile] = standin.control.insertRows("speaker_profiles", [
    { user_id: ada, display_name: "Grace" },
  ]);
  standin.control.insertRows("tasks", [
    {
      user_id: ada,
      note_id: noteId,
      description: "Later",
      time_to_trigger: "2030-02-01T00:00:00Z",
    },
    {
      user_id: ada,
      note_id: noteId,
      description: "Sooner",
      time_to_trigger: "2030-01-01T00:00:00Z",
      speaker_profile_id: profile.id,
      status: "dismissed",
    },
    { user_id: ada, note_id: otherNoteId, description: "Elsewhere" },
  ]);
  vi.resetModules();
  const { serviceClient } = await import("../../platform/service/client");
  await serviceClient.auth.signInWithPassword({ email: "ada@example.com", password: PASSWORD });
});

describe("a note's items", () => {
  it("are read in every status, earliest due first, with the note title and owner", async () => {
    const { loadNoteTasks } = await import("./task-service");
    const tasks = (await loadNoteTasks(noteId))!;
    expect(tasks.map((task) => [task.description, task.status])).toEqual([
      ["Sooner", "dismissed"],
      ["Later", "pending"],
    ]);
    expect(tasks[0].notes?.title).toBe("Weekly sync");
    expect(tasks[0].owner_profile?.display_name).toBe("Grace");
    expect(tasks[1].owner_profile).toBeNull();
  });

  it("are read again on a change of that note's items only, until the channel is removed", async () => {
    const { watchNoteTasks } = await import("./task-service");
    const seen: Task[][] = [];
    const stop = watchNoteTasks(noteId, (tasks) => seen.push(tasks));
    await vi.waitFor(() => expect(standin.control.realtimeChannels()).toHaveLength(1), PATIENCE);
    const [channel] = standin.control.realtimeChannels();
    expect(channel.topic).toBe(`realtime:tasks-${noteId}`);
    expect(channel.bindings[0].filter).toBe(`note_id=eq.${noteId}`);

    standin.control.insertRows("tasks", [
      { user_id: ada, note_id: otherNoteId, description: "Not this note" },
    ]);
    standin.control.insertRows("tasks", [{ user_id: ada, note_id: noteId, description: "New" }]);
    await standin.control.realtimeSettled();
    await vi.waitFor(() => expect(seen).toHaveLength(1), PATIENCE);
    expect(seen[0].map((task) => task.description)).toEqual(["Sooner", "Later", "New"]);

    stop();
    await vi.waitFor(() => expect(standin.control.realtimeChannels()).toHaveLength(0), PATIENCE);
  });
});
