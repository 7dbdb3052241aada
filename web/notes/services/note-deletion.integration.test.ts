import { afterAll, beforeAll, beforeEach, describe, expect, it, onTestFinished, vi } from "vitest";
import type { Standin } from "../../../tools/service-standin";
import { PASSWORD, startPageStandin, stopPageStandin } from "../../platform/service/page-standin";

let standin: Standin;
let ada: string;

const ID = {
  note: "10000000-0000-4000-8000-000000000001",
  sharer: "10000000-0000-4000-8000-000000000002",
  bare: "10000000-0000-4000-8000-000000000003",
  own: "a0000000-0000-4000-8000-00000000000a",
  shared: "a0000000-0000-4000-8000-00000000000b",
  pathless: "a0000000-0000-4000-8000-00000000000c",
};

beforeAll(async () => {
  standin = await startPageStandin();
});
afterAll(() => stopPageStandin(standin));

/** The note under test names its own recording twice (as its file and in its list), a recording
 *  that another note also lists, and a record without a stored path. */
beforeEach(() => {
  const { control } = standin;
  control.reset();
  ada = control.addUser({ email: "ada@example.com", password: PASSWORD }).id;
  control.addUser({ email: "bob@example.com", password: PASSWORD });
  for (const name of [
    "own/take.ogg",
    "own/take.asr",
    "own/take.mp3",
    "shared/take.ogg",
    "kept.ogg",
  ]) {
    control.putObject("audio", `${ada}/${name}`, Buffer.from(name), { owner: ada });
  }
  control.insertRows("audio_files", [
    { id: ID.own, user_id: ada, storage_path: `${ada}/own/take.ogg` },
    { id: ID.shared, user_id: ada, storage_path: `${ada}/shared/take.ogg` },
    { id: ID.pathless, user_id: ada, storage_path: "" },
  ]);
  control.insertRows("notes", [
    {
      id: ID.note,
      user_id: ada,
      audio_file_id: ID.own,
      audio_file_ids: [ID.own, ID.shared, ID.pathless],
    },
    { id: ID.sharer, user_id: ada, audio_file_ids: [ID.shared] },
    { id: ID.bare, user_id: ada },
  ]);
  vi.resetModules();
});

async function signedIn(email = "ada@example.com") {
  const { serviceClient } = await import("../../platform/service/client");
  await serviceClient.auth.signInWithPassword({ email, password: PASSWORD });
  standin.control.clearRequests();
  return import("./note-deletion");
}

function deletedEvents() {
  const seen = { count: 0 };
  const listener = () => (seen.count += 1);
  window.addEventListener("velka:note-deleted", listener);
  onTestFinished(() => window.removeEventListener("velka:note-deleted", listener));
  return seen;
}

const storedObjects = () => standin.control.objects("audio").map((object) => object.name);
const everything = () => ({
  objects: storedObjects(),
  audio: standin.control.rows("audio_files"),
  notes: standin.control.rows("notes"),
});

describe("deleteNote", () => {
  it("removes the note, then the unshared recordings' siblings and rows; tells the window once", async () => {
    const { deleteNote } = await signedIn();
    const events = deletedEvents();
    expect(await deleteNote(ID.note)).toEqual({ error: null });
    expect(standin.control.rows("notes").map((note) => note.id)).toEqual([ID.sharer, ID.bare]);
    expect(storedObjects()).toEqual([`${ada}/kept.ogg`, `${ada}/shared/take.ogg`]);
    expect(standin.control.rows("audio_files").map((row) => row.id)).toEqual([ID.shared]);
    expect(events.count).toBe(1);
    const ownChecks = standin.control
      .requests()
      .filter((request) => request.query.includes(`audio_file_id=eq.${ID.own}`));
    expect(ownChecks).toHaveLength(1);
  });

  it.each([
    ["the service refuses the cascade", "ada@example.com", true],
    ["the note is another user's", "bob@example.com", false],
  ])("when %s, every object and row stays and no event is sent", async (_, email, fault) => {
    const before = everything();
    const { deleteNote } = await signedIn(email);
    if (fault) {
      standin.control.injectFault({
        match: "/rest/v1/rpc/delete_note_cascade",
        status: 500,
        body: { message: "cascade failed" },
      });
    }
    const events = deletedEvents();
    const { error } = await deleteNote(ID.note);
    expect(error?.message).toBe(fault ? "cascade failed" : "Note not found");
    expect(everything()).toEqual(before);
    expect(events.count).toBe(0);
    const writes = standin.control.requests().filter((request) => request.method === "DELETE");
    expect(writes).toEqual([]);
  });

  it("a note without audio runs only its read and the cascade", async () => {
    const { deleteNote } = await signedIn();
    expect(await deleteNote(ID.bare)).toEqual({ error: null });
    expect(
      standin.control.requests().map((request) => `${request.method} ${request.path}`),
    ).toEqual(["GET /rest/v1/notes", "POST /rest/v1/rpc/delete_note_cascade"]);
  });

  it("a failed sharing check keeps that recording", async () => {
    const { deleteNote } = await signedIn();
    standin.control.injectFault({ match: `audio_file_id=eq.${ID.own}`, status: 500 });
    expect(await deleteNote(ID.note)).toEqual({ error: null });
    expect(storedObjects()).toContain(`${ada}/own/take.ogg`);
    expect(standin.control.rows("audio_files").map((row) => row.id)).toEqual([ID.own, ID.shared]);
  });
});

describe("deleteNoteAudio", () => {
  it("removes every sibling and marks the record deleted, keeping the note", async () => {
    const { deleteNoteAudio } = await signedIn();
    expect(await deleteNoteAudio(ID.own, `${ada}/own/take.ogg`, ID.note)).toEqual({ error: null });
    expect(storedObjects()).toEqual([`${ada}/kept.ogg`, `${ada}/shared/take.ogg`]);
    const record = standin.control.rows("audio_files").find((row) => row.id === ID.own);
    expect(record?.audio_deleted).toBe(true);
    expect(standin.control.rows("notes")).toHaveLength(3);
  });

  it.each([
    ["another note uses the recording", ID.shared, false],
    ["the sharing check fails", ID.own, true],
  ])("refuses when %s, removing nothing", async (_, audioFileId, failCheck) => {
    const before = everything();
    const { deleteNoteAudio, AUDIO_SHARED } = await signedIn();
    if (failCheck) standin.control.injectFault({ match: "/rest/v1/notes", status: 500 });
    expect(await deleteNoteAudio(audioFileId, `${ada}/own/take.ogg`, ID.note)).toEqual({
      error: { message: AUDIO_SHARED },
    });
    expect(AUDIO_SHARED).toBe("This recording is also used by another note.");
    expect(everything()).toEqual(before);
  });

  it("a failed removal answers its error and leaves the record unmarked", async () => {
    const { deleteNoteAudio } = await signedIn();
    standin.control.injectFault({
      match: "/storage/v1/object/audio",
      method: "DELETE",
      status: 500,
      body: { statusCode: "500", error: "internal", message: "disk gone" },
    });
    const { error } = await deleteNoteAudio(ID.own, `${ada}/own/take.ogg`, ID.note);
    expect(error?.message).toBe("disk gone");
    expect(standin.control.rows("audio_files")[0].audio_deleted).toBe(false);
    expect(storedObjects()).toHaveLength(5);
  });
});
