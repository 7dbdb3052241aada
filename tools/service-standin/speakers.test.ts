// Voice profiles through "speakers", the notes' speaker labels, and the seeded audio notes that
// page tests play.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { SupabaseClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startStandin, type Standin } from "./server";
import { seedAudioNote } from "./testing/audio-seed";
import { ADA, addAdaAndBob, BOB, signedInClient } from "./testing/clients";

const NOTE = "00000000-0000-4000-8000-000000000031";
const BOBS_NOTE = "00000000-0000-4000-8000-000000000032";

let standin: Standin;
let ada: SupabaseClient;

async function speakers(
  method: "GET" | "POST",
  body?: unknown,
  client: SupabaseClient | null = ada,
) {
  const token = client ? (await client.auth.getSession()).data.session?.access_token : null;
  const response = await fetch(`${standin.url}/functions/v1/speakers`, {
    method,
    headers: {
      ...(token ? { Authorization: `Bearer ${token}` } : {}),
      "apikey": standin.anonKey,
      "Content-Type": "application/json",
    },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return { status: response.status, body: (await response.json()) as unknown };
}

beforeAll(async () => {
  standin = await startStandin();
});
afterAll(() => standin.close());

beforeEach(async () => {
  standin.control.reset();
  addAdaAndBob(standin);
  standin.control.insertRows("notes", [
    { id: NOTE, user_id: ADA, title: "Ada's" },
    { id: BOBS_NOTE, user_id: BOB, title: "Bob's" },
  ]);
  ada = await signedInClient(standin, "ada@example.com");
});

const label = (noteId: string, name: string) => ({
  action: "label",
  note_id: noteId,
  raw_label: "A",
  display_name: name,
});

describe("speakers", () => {
  it("lists the caller's active profiles, the own voice and the most recognised first", async () => {
    standin.control.insertRows("speaker_profiles", [
      { user_id: ADA, display_name: "Grace", match_count: 2 },
      { user_id: ADA, display_name: "Ada", match_count: 0, is_primary: true },
      { user_id: ADA, display_name: "Old", match_count: 9, is_active: false },
      { user_id: ADA, display_name: "Linus", match_count: 5 },
      { user_id: BOB, display_name: "Bob's friend", match_count: 7 },
    ]);
    const { status, body } = await speakers("GET");
    expect(status).toBe(200);
    expect((body as Array<{ display_name: string }>).map((p) => p.display_name)).toEqual([
      "Ada",
      "Linus",
      "Grace",
    ]);
  });

  it("learns a voice under a name from the caller's note, counting later matches", async () => {
    const first = await speakers("POST", label(NOTE, " Grace "));
    expect(first).toMatchObject({
      status: 200,
      body: { profile: { display_name: "Grace", match_count: 1 } },
    });
    await speakers("POST", label(NOTE, "grace"));
    expect(standin.control.rows("speaker_profiles")).toEqual([
      expect.objectContaining({ user_id: ADA, display_name: "Grace", match_count: 2 }),
    ]);
  });

  it.each([
    ["another user's note", "POST", label(BOBS_NOTE, "Eve"), 404, "Note not found"],
    ["a missing name", "POST", label(NOTE, " "), 400, "display_name is required"],
    ["another action", "POST", { action: "merge" }, 400, "Unknown action"],
  ])("refuses %s", async (_name, method, body, status, error) => {
    expect(await speakers(method as "POST", body)).toEqual({ status, body: { error } });
    expect(standin.control.rows("speaker_profiles")).toEqual([]);
  });

  it("answers no one without a user", async () => {
    expect((await speakers("GET", undefined, null)).status).toBe(401);
  });

  it("keeps speaker labels on the caller's own notes", async () => {
    const labels = { A: "Grace", A__3: "Ada" };
    const { error } = await ada.from("notes").update({ speaker_labels: labels }).eq("id", NOTE);
    expect(error).toBeNull();
    const bobs = await ada
      .from("notes")
      .update({ speaker_labels: labels })
      .eq("id", BOBS_NOTE)
      .select();
    expect(bobs.data).toEqual([]);
    const stored = Object.fromEntries(
      standin.control.rows("notes").map((note) => [note.id, note.speaker_labels]),
    );
    expect(stored).toEqual({ [NOTE]: labels, [BOBS_NOTE]: {} });
  });
});

describe("seeded audio notes", () => {
  const folder = mkdtempSync(join(tmpdir(), "velka-seeded-"));
  afterAll(() => rmSync(folder, { recursive: true, force: true }));
  const probe = (bytes: Buffer) => {
    const file = join(folder, "probe");
    writeFileSync(file, bytes);
    const duration = execFileSync("ffprobe", [
      ...["-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file],
    ]);
    return Number(duration.toString().trim());
  };

  it.each([
    ["ogg", /\.ogg$/, "upload"],
    ["mp3", /\.mp3$/, "upload"],
  ] as const)("stores %s audio the tools read at its length", (kind, path, source) => {
    const seeded = seedAudioNote(standin, ADA, kind, 3);
    expect(seeded.storagePath).toMatch(path);
    expect(standin.control.objectBytes("audio", seeded.storagePath)).toEqual(seeded.bytes);
    expect(probe(seeded.bytes)).toBeCloseTo(3, 0);
    const [audio] = standin.control.rows("audio_files");
    expect(audio).toMatchObject({ id: seeded.audioFileId, source, duration_sec: 3 });
  });

  it("stores a device recording as 80-byte packets beside its record's path", () => {
    const seeded = seedAudioNote(standin, ADA, "asr", 2);
    const object = seeded.storagePath.replace(/\.ogg$/, ".asr");
    const bytes = standin.control.objectBytes("audio", object);
    expect(bytes.length % 80).toBe(0);
    expect(bytes.length / 80).toBeGreaterThanOrEqual(100);
    expect(standin.control.rows("notes").at(-1)).toMatchObject({
      id: seeded.noteId,
      audio_file_ids: [seeded.audioFileId],
    });
  });
});
