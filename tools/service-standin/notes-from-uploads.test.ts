// Notes made from uploads and what hangs off them: "create-note-from-upload" writes a note and its
// audio record only for an object the caller stored; markers, calendar links and marker images
// reach only the caller's own notes; calendar connections show without their tokens.
import { createClient, type SupabaseClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startStandin, type Standin } from "./server";
import { ADA, addAdaAndBob, BOB, signedInClient } from "./testing/clients";

const ADA_OBJECT = `${ADA}/3f9b2c1e-5d4a-4e7b-9c2d-1a2b3c4d5e6f/recording.ogg`;
const BOB_OBJECT = `${BOB}/0c6d1b7e-2a7f-4a43-9f0e-3d2b1c4e5f60/recording.ogg`;

let standin: Standin;
let ada: SupabaseClient;
let bob: SupabaseClient;

const signedIn = (email: string) => signedInClient(standin, email);

/** The function's answer: its status and JSON body. */
async function createNote(client: SupabaseClient, body: Record<string, unknown>) {
  const { data, error } = await client.functions.invoke("create-note-from-upload", { body });
  if (!error) return { status: 200, body: data as unknown };
  const response = error.context as Response;
  return { status: response.status, body: (await response.json()) as unknown };
}

const UPLOAD = {
  storagePath: ADA_OBJECT,
  source: "mic",
  durationSec: 3,
  fileSizeBytes: 14,
  mimeType: "audio/ogg",
  recordedAt: "2025-03-04T10:00:00.000Z",
  createdVia: "desktop",
};

beforeAll(async () => {
  standin = await startStandin();
});
afterAll(() => standin.close());

beforeEach(async () => {
  standin.control.reset();
  addAdaAndBob(standin);
  standin.control.putObject("audio", ADA_OBJECT, Buffer.from("ada's recording"));
  standin.control.putObject("audio", BOB_OBJECT, Buffer.from("bob's recording"));
  ada = await signedIn("ada@example.com");
  bob = await signedIn("bob@example.com");
});

describe("create-note-from-upload", () => {
  it("writes a pending note and its audio record for the caller's stored object", async () => {
    const { status, body } = await createNote(ada, UPLOAD);
    expect(status).toBe(200);
    const noteId = (body as { noteId: string }).noteId;
    const [audio] = standin.control.rows("audio_files");
    expect(audio).toMatchObject({
      user_id: ADA,
      storage_path: ADA_OBJECT,
      source: "mic",
      duration_sec: 3,
      file_size_bytes: 14,
      mime_type: "audio/ogg",
    });
    expect(standin.control.rows("notes")).toEqual([
      expect.objectContaining({
        id: noteId,
        user_id: ADA,
        status: "pending",
        audio_file_id: audio.id,
        audio_file_ids: [audio.id],
        created_via: "desktop",
      }),
    ]);
    // The note reads back with its audio record embedded.
    const { data } = await ada.from("notes").select("id, audio_files(storage_path)").single();
    expect(data).toEqual({ id: noteId, audio_files: { storage_path: ADA_OBJECT } });
    expect((await bob.from("notes").select("id")).data).toEqual([]);
  });

  it.each([
    ["another user's object", { storagePath: BOB_OBJECT }, "storagePath is outside your folder"],
    ["a prefix look-alike", { storagePath: `${ADA}x/a/recording.ogg` }, "outside your folder"],
    ["an object never stored", { storagePath: `${ADA}/none/recording.ogg` }, "not stored"],
    ["no storagePath", { storagePath: undefined }, "storagePath is required"],
    ["a recordedAt that is no time", { recordedAt: "at noon-ish" }, "at noon-ish"],
  ])("refuses %s with 400 and writes nothing", async (_, change, text) => {
    const { status, body } = await createNote(ada, { ...UPLOAD, ...change });
    expect(status).toBe(400);
    expect((body as { error: string }).error).toContain(text);
    expect(standin.control.rows("notes")).toEqual([]);
    expect(standin.control.rows("audio_files")).toEqual([]);
  });

  it("answers a repeated call for one path with the first note and writes nothing more", async () => {
    const first = await createNote(ada, UPLOAD);
    const again = await createNote(ada, { ...UPLOAD, durationSec: 4, recordedAt: null });
    expect(again).toEqual(first);
    expect(standin.control.rows("notes")).toHaveLength(1);
    expect(standin.control.rows("audio_files")).toEqual([
      expect.objectContaining({ storage_path: ADA_OBJECT, duration_sec: 3 }),
    ]);
  });

  it("makes one note of calls for one path that arrive together", async () => {
    const answers = await Promise.all(Array.from({ length: 6 }, () => createNote(ada, UPLOAD)));
    const noteIds = new Set(answers.map(({ body }) => (body as { noteId: string }).noteId));
    expect(answers.map(({ status }) => status)).toEqual(Array(6).fill(200));
    expect(noteIds.size).toBe(1);
    expect(standin.control.rows("notes")).toHaveLength(1);
    expect(standin.control.rows("audio_files")).toHaveLength(1);
  });

  it("answers the note of a path even after its object is gone", async () => {
    const first = await createNote(ada, UPLOAD);
    standin.control.deleteObject("audio", ADA_OBJECT);
    expect(await createNote(ada, UPLOAD)).toEqual(first);
  });

  it("keys notes by path and by caller: another path or user gets a note of its own", async () => {
    const other = `${ADA}/9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d/recording.ogg`;
    standin.control.putObject("audio", other, Buffer.from("ada's second take"));
    const first = await createNote(ada, UPLOAD);
    const second = await createNote(ada, { ...UPLOAD, storagePath: other });
    const bobs = await createNote(bob, { ...UPLOAD, storagePath: BOB_OBJECT });
    const ids = [first, second, bobs].map(({ body }) => (body as { noteId: string }).noteId);
    expect(new Set(ids).size).toBe(3);
    expect(standin.control.rows("notes")).toHaveLength(3);
  });

  it("refuses a caller without a session", async () => {
    const anonymous = createClient(standin.url, standin.anonKey, {
      auth: { persistSession: false },
    });
    expect((await createNote(anonymous, UPLOAD)).status).toBe(401);
  });
});

describe("markers, links and images of notes", () => {
  async function adasNote(): Promise<string> {
    return ((await createNote(ada, UPLOAD)).body as { noteId: string }).noteId;
  }

  const marker = (noteId: string, userId: string, label = "Highlight") => ({
    id: "5e0c9a9e-1111-4c1d-8d5e-000000000001",
    note_id: noteId,
    user_id: userId,
    timestamp_sec: 65,
    type: "tag",
    label,
    image_storage_path: null,
    color: null,
  });

  it("upserts the caller's markers by id and refuses markers on another user's note", async () => {
    const noteId = await adasNote();
    const markers = ada.from("recording_markers");
    expect((await markers.upsert(marker(noteId, ADA), { onConflict: "id" })).error).toBeNull();
    expect(
      (await markers.upsert(marker(noteId, ADA, "Again"), { onConflict: "id" })).error,
    ).toBeNull();
    expect(standin.control.rows("recording_markers")).toEqual([
      expect.objectContaining({ note_id: noteId, label: "Again", timestamp_sec: 65 }),
    ]);
    const bobs = await bob.from("recording_markers").insert(marker(noteId, BOB));
    expect(bobs.error?.code).toBe("42501");
  });

  it("links a note to an event only when both are the caller's", async () => {
    const noteId = await adasNote();
    const [adasEvent, bobsEvent] = standin.control.insertRows("calendar_events", [
      {
        user_id: ADA,
        title: "Standup",
        start_time: "2025-03-04T10:00Z",
        end_time: "2025-03-04T10:15Z",
      },
      {
        user_id: BOB,
        title: "Bob's",
        start_time: "2025-03-04T11:00Z",
        end_time: "2025-03-04T11:30Z",
      },
    ]);
    const link = (client: SupabaseClient, eventId: unknown, userId: string) =>
      client
        .from("note_calendar_events")
        .upsert(
          { note_id: noteId, calendar_event_id: eventId, user_id: userId },
          { onConflict: "note_id,calendar_event_id" },
        );
    expect((await link(ada, adasEvent.id, ADA)).error).toBeNull();
    expect((await link(ada, adasEvent.id, ADA)).error).toBeNull();
    expect((await link(ada, bobsEvent.id, ADA)).error?.code).toBe("42501");
    expect((await link(bob, bobsEvent.id, BOB)).error?.code).toBe("42501");
    expect(standin.control.rows("note_calendar_events")).toHaveLength(1);
  });

  it("keeps marker images in the caller's folder of their bucket", async () => {
    const image = Buffer.from("png");
    const own = await ada.storage
      .from("marker-images")
      .upload(`${ADA}/note/marker.png`, image, { contentType: "image/png" });
    expect(own.error).toBeNull();
    const foreign = await ada.storage
      .from("marker-images")
      .upload(`${BOB}/note/marker.png`, image, { contentType: "image/png" });
    expect(foreign.error).not.toBeNull();
    expect(standin.control.objects("marker-images").map((object) => object.name)).toEqual([
      `${ADA}/note/marker.png`,
    ]);
  });
});

describe("calendar connections", () => {
  it("shows the caller's connections without tokens; the table itself stays closed", async () => {
    standin.control.insertRows("calendar_connections", [
      { user_id: ADA, provider: "google", provider_email: "ada@gmail.test", access_token: "t1" },
      { user_id: BOB, provider: "outlook", access_token: "t2", refresh_token: "r2" },
    ]);
    const { data } = await ada.from("calendar_connections_safe").select("*");
    expect(data).toEqual([
      {
        id: expect.any(String),
        user_id: ADA,
        provider: "google",
        provider_email: "ada@gmail.test",
        last_synced_at: null,
        created_at: expect.any(String),
      },
    ]);
    const direct = await ada.from("calendar_connections").select("access_token");
    expect(direct.error?.code).toBe("42501");
  });
});
