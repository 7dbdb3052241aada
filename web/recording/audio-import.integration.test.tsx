// Importing an audio file through the recording controller, against the hosted-service stand-in
// with the recording engine acted out on a real folder: the picked file is converted to an Ogg
// copy that becomes a note, the copy goes after success whatever the storage mode, the user's own
// file is never touched, and a running take is left alone.
import type { User } from "@supabase/supabase-js";
import { act, cleanup, render, renderHook, screen } from "@testing-library/react";
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { ReactNode } from "react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Standin } from "../../tools/service-standin";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../platform/native/testing";
import { PASSWORD, startPageStandin, stopPageStandin } from "../platform/service/page-standin";
import { FakeRecordingEngine } from "./fake-recording-engine";

type Recording = typeof import("./RecordingProvider");
type Auth = typeof import("../platform/auth/AuthProvider");
type Toasts = typeof import("../platform/providers/ToastProvider");

const CONVERSION_FAILED =
  "Couldn't convert this audio file. It may be corrupt or use an unsupported codec.";
const CREATE_NOTE = "/functions/v1/create-note-from-upload";
const SETTLE = { timeout: 15_000, interval: 50 };

let standin: Standin;
let recording: Recording;
let auth: Auth;
let toasts: Toasts;
let ada: string;
let folder: string;
let userFolder: string;
let engine: FakeRecordingEngine;
let bridge: FakeBridge;
/** What the file dialog answers next. */
let picked: unknown;

/** The user's own file: bytes that no engine could decode, kept to compare afterwards. */
function usersFile(name: string): { path: string; bytes: Buffer; modified: number } {
  const path = join(userFolder, name);
  writeFileSync(path, `${name}: the user's own recording`);
  return { path, bytes: readFileSync(path), modified: statSync(path).mtimeMs };
}

/** The recording context under Ada's session, with the in-window toasts. */
function renderRecording() {
  const session: import("../platform/auth/AuthProvider").AuthContextValue = {
    user: { id: ada } as User,
    session: null,
    loading: false,
    signOut: async () => undefined,
  };
  const wrapper = ({ children }: { children: ReactNode }) => (
    <auth.AuthContext.Provider value={session}>
      <toasts.ToastProvider>
        <recording.RecordingProvider>{children}</recording.RecordingProvider>
      </toasts.ToastProvider>
    </auth.AuthContext.Provider>
  );
  return renderHook(() => recording.useRecording(), { wrapper });
}

const noteCalls = () =>
  standin.control.requests().filter((request) => request.path === CREATE_NOTE);

beforeAll(async () => {
  standin = await startPageStandin();
  recording = await import("./RecordingProvider");
  auth = await import("../platform/auth/AuthProvider");
  toasts = await import("../platform/providers/ToastProvider");
}, 60_000);

afterAll(() => stopPageStandin(standin));

beforeEach(async () => {
  standin.control.reset();
  ada = standin.control.addUser({ email: "ada@example.com", password: PASSWORD }).id;
  localStorage.clear();
  folder = mkdtempSync(join(tmpdir(), "velka-import-engine-"));
  userFolder = mkdtempSync(join(tmpdir(), "velka-import-user-"));
  engine = new FakeRecordingEngine(folder);
  picked = null;
  bridge = installFakeBridge({ label: "main", commands: engine.commands as never });
  bridge.handle("plugin:dialog|open", () => picked);
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  vi.spyOn(console, "info").mockImplementation(() => undefined);
  const { serviceClient } = await import("../platform/service");
  const { error } = await serviceClient.auth.signInWithPassword({
    email: "ada@example.com",
    password: PASSWORD,
  });
  if (error) throw error;
  standin.control.clearRequests();
});

afterEach(async () => {
  cleanup();
  removeFakeBridge();
  const { serviceClient } = await import("../platform/service");
  await serviceClient.auth.signOut();
  rmSync(folder, { recursive: true, force: true });
  rmSync(userFolder, { recursive: true, force: true });
});

describe("importAudio", () => {
  it("queues an m2ts video as an Ogg copy of source upload, which becomes a note", async () => {
    const video = usersFile("Team sync (final).m2ts");
    picked = video.path;
    const { result } = renderRecording();

    let answer: string | undefined;
    await act(async () => {
      answer = await result.current.importAudio();
    });
    expect(answer).toBe("queued");
    expect(bridge.argsOf("plugin:dialog|open")).toEqual([
      {
        options: {
          title: "Import audio",
          multiple: false,
          directory: false,
          filters: [
            {
              name: "Audio",
              extensions: [
                ...["ogg", "oga", "opus", "mp3", "m4a", "mp4", "aac", "wav", "flac", "webm"],
                ...["caf", "aif", "aiff", "ts", "m2ts", "mts"],
              ],
            },
          ],
        },
      },
    ]);
    expect(bridge.argsOf("transcode_import_to_opus")).toEqual([{ path: video.path }]);
    const [item] = result.current.uploads;
    expect(item).toMatchObject({
      durationSec: 0,
      sampleRate: 0,
      source: "upload",
      ownsUploadFile: true,
      markers: [],
      userId: ada,
    });
    expect(item.filePath).toMatch(/\/velka_import_Teamsyncfinal_\d+\.ogg$/);
    expect(item.fileSize).toBe(statSync(item.filePath).size);

    await vi.waitFor(() => expect(result.current.uploads).toEqual([]), SETTLE);
    expect(noteCalls().map((call) => call.body)).toEqual([
      expect.objectContaining({ source: "upload", durationSec: 0, mimeType: "audio/ogg" }),
    ]);
    const [object] = standin.control.objects("audio");
    expect(object.name).toMatch(new RegExp(`^${ada}/[^/]+/recording\\.ogg$`));
    expect(standin.control.rows("audio_files")).toEqual([
      expect.objectContaining({ user_id: ada, source: "upload", mime_type: "audio/ogg" }),
    ]);
    expect(result.current.errorMessage).toBe("");
  });

  it.each(["cloud_and_local", "cloud_only", "local_only", "none"])(
    "deletes the copy after success in the storage mode %s and leaves the user's file",
    async (mode) => {
      standin.control.insertRows("user_settings", [{ user_id: ada, audio_storage_mode: mode }]);
      const song = usersFile("voice memo.mp3");
      picked = [song.path];
      const { result } = renderRecording();
      await act(() => result.current.importAudio());
      expect(engine.importFiles()).toHaveLength(1);
      await vi.waitFor(() => expect(standin.control.rows("notes")).toHaveLength(1), SETTLE);
      await vi.waitFor(() => expect(engine.importFiles()).toEqual([]), SETTLE);
      expect(readFileSync(song.path).equals(song.bytes)).toBe(true);
      expect(statSync(song.path).mtimeMs).toBe(song.modified);
      expect(localStorage.getItem("velka_pending_recordings") ?? "[]").toBe("[]");
    },
  );

  it.each([
    ["the dialog is cancelled", null],
    ["the dialog answers an empty list", []],
    ["the dialog fails", new Error("file dialogs need a display")],
  ])("answers cancelled when %s and leaves the error text", async (_, dialog) => {
    bridge.handle("plugin:dialog|open", () => {
      if (dialog instanceof Error) throw dialog.message;
      return dialog;
    });
    bridge.handle("start_recording", () => {
      throw "Audio thread not running";
    });
    const { result } = renderRecording();
    await act(() => result.current.startRecording());
    expect(result.current.errorMessage).toBe("Audio thread not running");

    let answer: string | undefined;
    await act(async () => {
      answer = await result.current.importAudio();
    });
    expect(answer).toBe("cancelled");
    expect(result.current.errorMessage).toBe("Audio thread not running");
    expect(bridge.argsOf("transcode_import_to_opus")).toEqual([]);
    expect(result.current.uploads).toEqual([]);
  });

  it.each([
    ["the engine's text", `${CONVERSION_FAILED}\n\nmoov atom not found`, CONVERSION_FAILED],
    ["an error object", new Error("Disk full"), "Disk full"],
  ])("shows the fallback or the message for a failed conversion: %s", async (_, thrown, text) => {
    picked = usersFile("broken.m4a").path;
    bridge.handle("transcode_import_to_opus", () => {
      throw thrown;
    });
    const { result } = renderRecording();
    let answer: string | undefined;
    await act(async () => {
      answer = await result.current.importAudio();
    });
    expect(answer).toBe("cancelled");
    expect(result.current.errorMessage).toBe(text);
    expect(result.current.phase).toBe("idle");
    expect(result.current.uploads).toEqual([]);
    expect(screen.getByRole("status").textContent).toContain(text);
    expect(console.error).toHaveBeenCalledWith("[import] transcode failed:", thrown);
  });

  it("keeps a copy of an unknown kind on disk and queues nothing", async () => {
    picked = usersFile("odd.flac").path;
    const copy = join(folder, "velka_import_odd_1.xyz");
    writeFileSync(copy, "converted");
    bridge.handle("transcode_import_to_opus", () => ({
      filePath: copy,
      fileSize: 9,
      mime: "audio/x-unknown",
      extension: "xyz",
    }));
    const { result } = renderRecording();
    let answer: string | undefined;
    await act(async () => {
      answer = await result.current.importAudio();
    });
    expect(answer).toBe("cancelled");
    expect(result.current.errorMessage).toBe("Unsupported audio format.");
    expect(result.current.uploads).toEqual([]);
    expect(readFileSync(copy, "utf8")).toBe("converted");
  });

  it("leaves a running take alone; both become notes", async () => {
    picked = usersFile("lecture.wav").path;
    const { result } = renderRecording();
    await act(() => result.current.startRecording());
    const before = bridge.calls.length;

    await act(() => result.current.importAudio());
    expect(result.current.phase).toBe("recording");
    expect(result.current.overlayVisible).toBe(true);
    expect(engine.takeFiles()).toHaveLength(1);
    expect(
      bridge.calls
        .slice(before)
        .map((call) => call.cmd)
        .filter((cmd) => /_recording$/.test(cmd)),
    ).toEqual([]);
    await vi.waitFor(() => expect(standin.control.rows("notes")).toHaveLength(1), SETTLE);
    expect(result.current.phase).toBe("recording");

    await act(() => result.current.handleStopAndUpload());
    await vi.waitFor(() => expect(standin.control.rows("notes")).toHaveLength(2), SETTLE);
    expect(
      standin.control
        .rows("audio_files")
        .map((row) => row.source)
        .sort(),
    ).toEqual(["mic", "upload"]);
  });
});

describe("the import button", () => {
  it("shows a spinner, refuses a second import while one runs, and toasts the queued one", async () => {
    const { AppHeader } = await import("./AppHeader");
    const { i18nInit } = await import("../platform/i18n");
    i18nInit();
    let choose = (_path: string | null) => {};
    bridge.handle("plugin:dialog|open", () => new Promise((resolve) => (choose = resolve)));
    picked = usersFile("talk.ogg").path;
    const session = { user: { id: ada } as User, session: null, loading: false };
    render(
      <auth.AuthContext.Provider value={{ ...session, signOut: async () => undefined }}>
        <toasts.ToastProvider>
          <recording.RecordingProvider>
            <AppHeader showMenu={false} onMenuClick={() => undefined} />
          </recording.RecordingProvider>
        </toasts.ToastProvider>
      </auth.AuthContext.Provider>,
    );
    const button = screen.getByRole("button", { name: "Import audio" });
    expect(button.textContent).toBe("Import");
    act(() => button.click());
    await vi.waitFor(() => expect(button).toHaveProperty("disabled", true));
    expect(button.getAttribute("aria-busy")).toBe("true");
    act(() => button.click());
    await act(async () => choose(picked as string));
    await vi.waitFor(() => expect(button).toHaveProperty("disabled", false));
    expect(bridge.argsOf("plugin:dialog|open")).toHaveLength(1);
    expect(screen.getByRole("status").textContent).toContain("Importing audio…");
    await vi.waitFor(() => expect(standin.control.rows("notes")).toHaveLength(1), SETTLE);
  });
});
