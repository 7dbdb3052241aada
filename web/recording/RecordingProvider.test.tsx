import type { User } from "@supabase/supabase-js";
import { act, render, renderHook } from "@testing-library/react";
import { useLayoutEffect, type ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AuthContext, type AuthContextValue } from "../platform/auth/AuthProvider";
import { removeFakeBridge, type FakeBridge } from "../platform/native/testing";
import { serviceClient } from "../platform/service";
import { SILENCE_POLL_MS } from "./auto-stop";
import { clearSilenceTimeoutCache } from "./silence-timeout";
import { installRecordingBridge, STOPPED_TAKE } from "./recording-test-bridge";
import {
  PENDING_RECORDINGS_KEY,
  pendingRecordingsStore,
  RETIRED_RECORDINGS_KEY,
  UPLOAD_ERROR_TEXTS,
  type PendingRecording,
} from "./pending-recordings";
import { MICROPHONE_ERROR, RecordingProvider, useRecording } from "./RecordingProvider";

/** The recording context of a provider under a signed-in `userId` (signed out with null). */
function renderRecording(userId: string | null = null) {
  const auth: AuthContextValue = {
    user: userId === null ? null : ({ id: userId } as User),
    session: null,
    loading: false,
    signOut: async () => undefined,
  };
  const wrapper = ({ children }: { children: ReactNode }) => (
    <AuthContext.Provider value={auth}>
      <RecordingProvider>{children}</RecordingProvider>
    </AuthContext.Provider>
  );
  return renderHook(() => useRecording(), { wrapper });
}

const storedRows = (): PendingRecording[] =>
  JSON.parse(localStorage.getItem(PENDING_RECORDINGS_KEY) ?? "[]");

/** A command answer that waits until `release` is called. */
function heldAnswer<T>(value: T) {
  let release = () => {};
  const answer = new Promise<T>((resolve) => (release = () => resolve(value)));
  return { answer: () => answer, release: () => release() };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});

afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
});

async function flush() {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });
}

/** The running countdown stops the take once, 10 s after it began and not a moment before. */
async function expectStopAtCountdownEnd(bridge: FakeBridge) {
  await act(() => vi.advanceTimersByTimeAsync(9_999));
  expect(bridge.argsOf("stop_recording")).toHaveLength(0);
  await act(() => vi.advanceTimersByTimeAsync(1));
  await flush();
  expect(bridge.argsOf("stop_recording")).toHaveLength(1);
}

describe("RecordingProvider", () => {
  it("starts a take with the system-audio preference and journals it as its user's row", async () => {
    const { bridge } = installRecordingBridge();
    localStorage.setItem("velka_capture_system_audio", "0");
    const { result } = renderRecording("ada");
    await act(() => result.current.startRecording());
    expect(result.current.phase).toBe("recording");
    expect(result.current.overlayVisible).toBe(true);
    expect(
      bridge.calls.map((call) => call.cmd).filter((cmd) => cmd.endsWith("_recording")),
    ).toEqual(["set_tray_recording", "start_recording", "set_tray_recording"]);
    // Recorded, not offered: the list of pending recordings leaves a running take out.
    expect(storedRows()).toEqual([
      expect.objectContaining({
        userId: "ada",
        filePath: STOPPED_TAKE.filePath,
        status: "recording",
      }),
    ]);
    expect(pendingRecordingsStore.getAll("ada")).toEqual([]);
    expect(bridge.argsOf("start_recording")).toEqual([{ captureSystemAudio: false }]);
    expect(bridge.argsOf("set_tray_recording")).toEqual([{ active: false }, { active: true }]);
  });

  it.each([
    [null, true],
    ["0", false],
    ["1", true],
    ["off", true],
  ])(
    "with the system-audio preference %s a start captures system audio: %s",
    async (stored, on) => {
      const { bridge } = installRecordingBridge();
      if (stored !== null) localStorage.setItem("velka_capture_system_audio", stored);
      const { result } = renderRecording();
      await act(() => result.current.startRecording());
      expect(bridge.argsOf("start_recording")).toEqual([{ captureSystemAudio: on }]);
    },
  );

  it("counts elapsed seconds without the paused span", async () => {
    installRecordingBridge();
    const { result } = renderRecording();
    await act(() => result.current.startRecording());
    await act(() => vi.advanceTimersByTimeAsync(12_700));
    expect(result.current.elapsed).toBe(12);
    await act(() => result.current.pauseRecording());
    expect(result.current.phase).toBe("paused");
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(result.current.elapsed).toBe(12);
    await act(() => result.current.resumeRecording());
    await act(() => vi.advanceTimersByTimeAsync(250));
    expect(result.current.elapsed).toBe(12);
    await act(() => vi.advanceTimersByTimeAsync(750));
    expect(result.current.elapsed).toBe(13);
  });

  it("queues a take stopped while paused like one stopped while recording", async () => {
    const { bridge } = installRecordingBridge();
    const { result } = renderRecording();
    await act(() => result.current.startRecording());
    await act(() => result.current.pauseRecording());
    await act(async () => {
      expect(await result.current.handleStopAndUpload()).toBe(true);
    });
    expect(bridge.argsOf("stop_recording")).toHaveLength(1);
    expect(result.current.phase).toBe("idle");
    expect(result.current.uploads).toEqual([
      expect.objectContaining({ filePath: STOPPED_TAKE.filePath }),
    ]);
  });

  it("tells the tray false on the first render and on every return to idle or error", async () => {
    const { bridge } = installRecordingBridge();
    const { result } = renderRecording();
    await flush();
    await act(() => result.current.startRecording());
    await act(() => result.current.handleStopAndUpload());
    await act(() => result.current.startRecording());
    await act(() => result.current.discardRecording());
    bridge.handle("start_recording", () => {
      throw "Audio thread not running";
    });
    await act(() => result.current.startRecording());
    expect(result.current.phase).toBe("error");
    expect(bridge.argsOf("set_tray_recording")).toEqual(
      [false, true, false, true, false, false].map((active) => ({ active })),
    );
  });

  it("makes one engine call for two starts at once, and one for two stops at once", async () => {
    const { bridge } = installRecordingBridge();
    const { result } = renderRecording();
    await act(async () => {
      expect(
        await Promise.all([result.current.startRecording(), result.current.startRecording()]),
      ).toEqual([true, false]);
    });
    expect(bridge.argsOf("start_recording")).toHaveLength(1);
    expect(bridge.argsOf("recording_take_path")).toHaveLength(3); // at mount, before and after the start
    await act(async () => {
      expect(
        await Promise.all([
          result.current.handleStopAndUpload(),
          result.current.handleStopAndUpload(),
        ]),
      ).toEqual([true, false]);
    });
    expect(bridge.argsOf("stop_recording")).toHaveLength(1);
    expect(result.current.uploads).toHaveLength(1);
    expect(result.current.phase).toBe("idle");
    expect(result.current.errorMessage).toBe("");
  });

  it("answers a stop without a running take with false and changes nothing", async () => {
    const { bridge } = installRecordingBridge();
    const { result } = renderRecording();
    act(() => result.current.setNoteText("agenda"));
    await act(async () => {
      expect(await result.current.handleStopAndUpload()).toBe(false);
    });
    expect(bridge.argsOf("stop_recording")).toEqual([]);
    expect(result.current).toMatchObject({ phase: "idle", errorMessage: "", noteText: "agenda" });
  });

  it.each([
    ["Audio thread not running", "Audio thread not running"],
    [new Error("denied"), MICROPHONE_ERROR],
  ])("shows the engine's refusal %s as %s", async (failure, shown) => {
    const { bridge } = installRecordingBridge();
    bridge.handle("start_recording", () => {
      throw failure;
    });
    const { result } = renderRecording();
    await act(async () => {
      expect(await result.current.startRecording()).toBe(false);
    });
    expect(result.current.phase).toBe("error");
    expect(result.current.errorMessage).toBe(shown);
  });

  it("sweeps once at mount only the files whose upload finished or that were discarded", async () => {
    const { bridge } = installRecordingBridge();
    const pendingTake = "/recordings/velka_recording_7.ogg";
    const retiredTake = "/recordings/velka_recording_6.ogg";
    localStorage.setItem(
      PENDING_RECORDINGS_KEY,
      JSON.stringify([{ id: "p1", userId: "u1", filePath: pendingTake, status: "pending" }]),
    );
    localStorage.setItem(RETIRED_RECORDINGS_KEY, JSON.stringify([retiredTake]));
    const { rerender } = renderRecording();
    await flush();
    rerender();
    await flush();
    expect(bridge.argsOf("cleanup_recording_file")).toEqual([{ path: retiredTake }]);
    expect(bridge.argsOf("list_orphaned_recordings")).toHaveLength(1);
    expect(bridge.argsOf("cleanup_orphaned_recording_files")).toEqual([]);
    expect(localStorage.getItem(RETIRED_RECORDINGS_KEY)).toBe("[]");
    expect(storedRows()).toEqual([expect.objectContaining({ id: "p1", filePath: pendingTake })]);
  });

  it.each([
    ["after the provider's effects", false],
    // A child's layout effect runs before any effect of the provider, as a click that comes
    // between the first render and the provider's effects does.
    ["before the provider's effects", true],
  ])("starts a take issued %s only after the start-up work", async (_, early) => {
    const { bridge } = installRecordingBridge();
    let finishSweep = (_leftovers: unknown[]) => {};
    bridge.handle(
      "list_orphaned_recordings",
      () => new Promise<unknown[]>((resolve) => (finishSweep = resolve)),
    );
    let start = () => Promise.resolve(false);
    let started: Promise<boolean> | undefined;
    function Starter() {
      const { startRecording } = useRecording();
      start = startRecording;
      useLayoutEffect(() => {
        if (early) started ??= startRecording();
      }, [startRecording]);
      return null;
    }
    render(
      <RecordingProvider>
        <Starter />
      </RecordingProvider>,
    );
    if (!early) act(() => void (started = start()));
    await flush();
    expect(bridge.argsOf("start_recording")).toEqual([]);
    finishSweep([]);
    await act(async () => {
      expect(await started).toBe(true);
    });
    const order = bridge.calls.map((call) => call.cmd);
    expect(order.indexOf("start_recording")).toBeGreaterThan(
      order.indexOf("list_orphaned_recordings"),
    );
    expect(bridge.argsOf("list_orphaned_recordings")).toHaveLength(1);
    expect(bridge.argsOf("discard_recording")).toEqual([]);
  });

  it("queues a stopped take with its meeting and returns to idle; a failure is kept", async () => {
    const { bridge } = installRecordingBridge();
    bridge.handle("compress_recording_file_opus", () => {
      throw "opus_encode failed: code -1";
    });
    const { result } = renderRecording();
    await act(() => result.current.startRecording());
    act(() => result.current.setSelectedEvent({ id: "evt-1", title: "Standup" } as never));
    await act(async () => {
      expect(await result.current.handleStopAndUpload()).toBe(true);
    });
    await flush();
    expect(result.current.phase).toBe("idle");
    expect(result.current.selectedEvent).toBeNull();
    expect(result.current.uploads).toEqual([
      expect.objectContaining({
        filePath: STOPPED_TAKE.filePath,
        fileSize: STOPPED_TAKE.fileSize,
        linkedEventId: "evt-1",
        markers: [],
        status: "error",
        errorMessage: UPLOAD_ERROR_TEXTS.compression,
      }),
    ]);
    const pendingId = result.current.uploads[0].pendingId;
    expect(JSON.parse(localStorage.getItem(PENDING_RECORDINGS_KEY)!)).toEqual([
      expect.objectContaining({ id: pendingId, status: "failed", linkedEventId: "evt-1" }),
    ]);

    act(() => result.current.discardUpload(result.current.uploads[0].id));
    expect(result.current.uploads).toEqual([]);
    expect(bridge.argsOf("cleanup_recording_file")).toEqual([{ path: STOPPED_TAKE.filePath }]);
    expect(JSON.parse(localStorage.getItem(PENDING_RECORDINGS_KEY)!)).toEqual([]);
  });

  it.each([
    ["an empty take", { ...STOPPED_TAKE, fileSize: 0 }, UPLOAD_ERROR_TEXTS.other],
    ["a take without a file", { ...STOPPED_TAKE, filePath: "" }, UPLOAD_ERROR_TEXTS.other],
    ["the engine's refusal", "Not recording", UPLOAD_ERROR_TEXTS.other],
    ["a vanished WAV", "failed to open WAV: No such file", UPLOAD_ERROR_TEXTS.notFound],
    ["a full disk", "Failed to finalize WAV: disk full", UPLOAD_ERROR_TEXTS.other],
  ])(
    "after %s shows the error and keeps the take as a failed pending recording",
    async (_, stop, shown) => {
      const { bridge } = installRecordingBridge();
      bridge.handle("stop_recording", () => {
        if (typeof stop === "string") throw stop;
        return stop;
      });
      const { result } = renderRecording("ada");
      await act(() => result.current.startRecording());
      act(() => result.current.setSelectedEvent({ id: "evt-1", title: "Standup" } as never));
      // Stopped from the pill, the indicator or the tray: the overlay is closed then.
      act(() => result.current.closeOverlay());
      const shownBefore = bridge.argsOf("plugin:window|show").length;
      await act(async () => {
        expect(await result.current.handleStopAndUpload()).toBe(false);
      });
      expect(result.current.phase).toBe("error");
      expect(result.current.errorMessage).toBe(shown);
      expect(result.current.overlayVisible).toBe(true);
      expect(bridge.argsOf("plugin:window|show")).toHaveLength(shownBefore + 1);
      expect(result.current.uploads).toEqual([]);
      expect(pendingRecordingsStore.getAll("ada")).toEqual([
        expect.objectContaining({
          filePath: STOPPED_TAKE.filePath,
          fileSize: STOPPED_TAKE.fileSize,
          sampleRate: 48_000,
          status: "failed",
          error: shown,
          rawError: typeof stop === "string" ? stop : "Recording is empty.",
          linkedEventId: "evt-1",
        }),
      ]);
      expect(console.error).toHaveBeenCalledWith(
        expect.stringMatching(/^\[stop-upload\] /),
        expect.anything(),
      );
    },
  );
});

describe("sign-out during a take", () => {
  /** The take was stopped once, kept as Ada's pending row and the tray set back. */
  function expectKeptForAda(bridge: FakeBridge, fields: Partial<PendingRecording> = {}) {
    expect(bridge.argsOf("stop_recording")).toHaveLength(1);
    expect(storedRows()).toEqual([
      expect.objectContaining({
        userId: "ada",
        filePath: STOPPED_TAKE.filePath,
        status: "pending",
        ...fields,
      }),
    ]);
    expect(bridge.argsOf("set_tray_recording").at(-1)).toEqual({ active: false });
  }

  it("stops the take, keeps it as the user's pending row and sets the tray back", async () => {
    const { bridge } = installRecordingBridge();
    const { result, unmount } = renderRecording("ada");
    await act(() => result.current.startRecording());
    act(() => result.current.setSelectedEvent({ id: "evt-1", title: "Standup" } as never));
    const stop = heldAnswer(STOPPED_TAKE);
    bridge.handle("stop_recording", stop.answer);

    unmount();
    // The next sign-in's provider waits for the kept take before its start-up work.
    const lookupsBefore = bridge.argsOf("recording_take_path").length;
    renderRecording("ada");
    await flush();
    expect(bridge.argsOf("recording_take_path")).toHaveLength(lookupsBefore);
    stop.release();
    await flush();

    expectKeptForAda(bridge, { fileSize: STOPPED_TAKE.fileSize, linkedEventId: "evt-1" });
    expect(bridge.argsOf("recording_take_path")).toHaveLength(lookupsBefore + 1);
    expect(bridge.argsOf("discard_recording")).toEqual([]);
  });

  it("stops a take whose start ends after the sign-out", async () => {
    const { bridge, engine } = installRecordingBridge();
    const start = heldAnswer(null);
    bridge.handle("start_recording", async () => {
      await start.answer();
      engine.armed = true;
      return null;
    });
    const { result, unmount } = renderRecording("ada");
    let started: Promise<boolean> | undefined;
    act(() => {
      started = result.current.startRecording();
    });
    await flush();
    unmount();
    start.release();
    expect(await started).toBe(false);
    await flush();
    expectKeptForAda(bridge);
  });
});

describe("a take on its way to a note", () => {
  it("is recorded as its user's row from the stop on, so that a restart keeps and offers it", async () => {
    const { bridge } = installRecordingBridge();
    bridge.handle("compress_recording_file_opus", () => new Promise(() => undefined));
    const { result, unmount } = renderRecording("ada");
    await act(() => result.current.startRecording());
    await act(() => result.current.handleStopAndUpload());
    expect(result.current.uploads).toEqual([expect.objectContaining({ status: "uploading" })]);
    expect(storedRows()).toEqual([
      expect.objectContaining({
        userId: "ada",
        filePath: STOPPED_TAKE.filePath,
        status: "uploading",
      }),
    ]);
    // The upload card shows it; the list of pending recordings does not offer it meanwhile.
    expect(pendingRecordingsStore.getAll("ada")).toEqual([]);

    // The application quits while the upload runs and starts again with fresh modules.
    unmount();
    vi.resetModules();
    const restarted = await import("./RecordingProvider");
    const pending = await import("./pending-recordings");
    render(<restarted.RecordingProvider>{null}</restarted.RecordingProvider>);
    await flush();

    expect(bridge.argsOf("cleanup_recording_file")).toEqual([]);
    expect(pending.pendingRecordingsStore.getAll("ada")).toEqual([
      expect.objectContaining({ filePath: STOPPED_TAKE.filePath, status: "pending" }),
    ]);
  });
});

describe("a take the page never stops", () => {
  /** A provider of fresh modules, as after a restart of the application, signed in as `userId`. */
  async function restartedAs(userId: string) {
    vi.resetModules();
    const restarted = await import("./RecordingProvider");
    const pending = await import("./pending-recordings");
    const { AuthContext: RestartedAuth } = await import("../platform/auth/AuthProvider");
    const auth = {
      user: { id: userId } as User,
      session: null,
      loading: false,
      signOut: async () => undefined,
    };
    render(
      <RestartedAuth.Provider value={auth}>
        <restarted.RecordingProvider>{null}</restarted.RecordingProvider>
      </RestartedAuth.Provider>,
    );
    await flush();
    return pending.pendingRecordingsStore;
  }

  it("is offered to its own user only, after the app ended during it and the engine finished it", async () => {
    const { bridge, engine } = installRecordingBridge();
    const { result } = renderRecording("ada");
    await act(() => result.current.startRecording());
    // The tray's Quit: the engine finishes the take and the process ends; the page runs no more.
    engine.armed = false;

    const store = await restartedAs("bob");

    expect(bridge.argsOf("stop_recording")).toEqual([]);
    expect(store.getAll("bob")).toEqual([]);
    expect(store.getAll("ada")).toEqual([
      expect.objectContaining({
        filePath: STOPPED_TAKE.filePath,
        status: "pending",
        fileSize: STOPPED_TAKE.fileSize,
        sampleRate: 48_000,
        durationSec: (STOPPED_TAKE.fileSize - 44) / 96_000,
      }),
    ]);
    expect(bridge.argsOf("cleanup_recording_file")).toEqual([]);
  });

  it("is stopped and kept for its user when the engine still holds it at the next start", async () => {
    const { bridge } = installRecordingBridge();
    const { result } = renderRecording("ada");
    await act(() => result.current.startRecording());

    // The page reloads while the engine goes on recording.
    const store = await restartedAs("ada");

    expect(bridge.argsOf("stop_recording")).toHaveLength(1);
    expect(bridge.argsOf("discard_recording")).toEqual([]);
    expect(store.getAll("ada")).toEqual([
      expect.objectContaining({
        filePath: STOPPED_TAKE.filePath,
        status: "pending",
        durationSec: STOPPED_TAKE.durationSec,
      }),
    ]);
  });

  it("leaves no row once discarded, and its file is deleted", async () => {
    const { bridge } = installRecordingBridge();
    const { result } = renderRecording("ada");
    await act(() => result.current.startRecording());
    await act(() => result.current.discardRecording());
    await flush();
    expect(bridge.argsOf("discard_recording")).toHaveLength(1);
    expect(bridge.argsOf("cleanup_recording_file")).toEqual([{ path: STOPPED_TAKE.filePath }]);
    expect(storedRows()).toEqual([]);
    expect(localStorage.getItem(RETIRED_RECORDINGS_KEY)).toBe("[]");
  });
});

describe("auto-stop", () => {
  it("counts down 10 s in the auto-stop window, then stops the take once", async () => {
    const { bridge, windows } = installRecordingBridge();
    const { result } = renderRecording();
    await act(() => result.current.startRecording());
    act(() => result.current.requestAutoStop("silence"));
    act(() => result.current.requestAutoStop("meeting-ended"));
    expect(result.current.pendingAutoStop).toMatchObject({ reason: "silence" });
    await flush();
    expect(windows.has("auto-stop-toast")).toBe(true);
    await expectStopAtCountdownEnd(bridge);
    expect(result.current.pendingAutoStop).toBeNull();
    expect(result.current.phase).toBe("idle");
    expect(windows.has("auto-stop-toast")).toBe(false);
  });

  it("is ignored without a running take, and ends when the take is discarded", async () => {
    const { bridge, windows } = installRecordingBridge();
    const { result } = renderRecording();
    act(() => result.current.requestAutoStop("silence"));
    expect(result.current.pendingAutoStop).toBeNull();
    await act(() => result.current.startRecording());
    act(() => result.current.requestAutoStop("mic-released"));
    await flush();
    await act(() => result.current.discardRecording());
    await flush();
    expect(result.current.pendingAutoStop).toBeNull();
    expect(windows.has("auto-stop-toast")).toBe(false);
    await act(() => vi.advanceTimersByTimeAsync(20_000));
    expect(bridge.argsOf("stop_recording")).toHaveLength(0);
  });
});

describe("silence auto-stop", () => {
  /** The user's stored timeout, which the test may change, and the engine's silence count. */
  const stored = { minutes: 0 as unknown, silence: 0 };

  beforeEach(() => {
    clearSilenceTimeoutCache();
    vi.spyOn(serviceClient.auth, "getSession").mockResolvedValue({
      data: { session: { user: { id: "ada" } } },
      error: null,
    } as never);
    const query = {
      select: () => query,
      eq: () => query,
      maybeSingle: async () => ({ data: { silence_timeout_min: stored.minutes }, error: null }),
    };
    vi.spyOn(serviceClient, "from").mockReturnValue(query as never);
  });

  /** A take running for the user whose timeout is `minutes`, with `silence` seconds of silence. */
  async function silentTake(minutes: unknown, silence: number) {
    Object.assign(stored, { minutes, silence });
    const { bridge, windows } = installRecordingBridge();
    bridge.handle("recording_silence_seconds", () => stored.silence);
    const hook = renderRecording("ada");
    await act(() => hook.result.current.startRecording());
    const poll = () => act(() => vi.advanceTimersByTimeAsync(SILENCE_POLL_MS));
    return { ...hook, bridge, windows, poll };
  }

  it.each([
    ["off (0)", 0, 100_000, null],
    ["5 min, silent exactly 300 s", 5, 300, null],
    ["5 min, silent 301 s", 5, 301, "silence"],
    ["15 min, silent 901 s", 15, 901, "silence"],
    ["an unknown value counts as 10: silent 601 s", 7, 601, "silence"],
    ["an unknown value counts as 10: silent 599 s", 7, 599, null],
  ])("timeout %s: the first poll asks for a countdown: %s", async (_, minutes, silence, reason) => {
    const { result, bridge } = await silentTake(minutes, silence);
    await act(() => vi.advanceTimersByTimeAsync(SILENCE_POLL_MS - 1));
    expect(bridge.argsOf("recording_silence_seconds")).toHaveLength(0);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(bridge.argsOf("recording_silence_seconds")).toHaveLength(1);
    expect(result.current.pendingAutoStop?.reason ?? null).toBe(reason);
  });

  it("never stops a take when the timeout is off", async () => {
    const { result, bridge } = await silentTake(0, 100_000);
    await act(() => vi.advanceTimersByTimeAsync(10 * SILENCE_POLL_MS));
    expect(bridge.argsOf("recording_silence_seconds")).toHaveLength(10);
    expect(result.current.pendingAutoStop).toBeNull();
    expect(result.current.phase).toBe("recording");
  });

  it("stops the take 10 s after the silence countdown starts, and polls no more meanwhile", async () => {
    const { result, bridge, windows, poll } = await silentTake(10, 601);
    await poll();
    expect(result.current.pendingAutoStop).toMatchObject({ reason: "silence" });
    expect(windows.has("auto-stop-toast")).toBe(true);
    await expectStopAtCountdownEnd(bridge);
    expect(bridge.argsOf("recording_silence_seconds")).toHaveLength(1);
    expect(result.current.phase).toBe("idle");
    expect(result.current.uploads).toHaveLength(1);
    expect(windows.has("auto-stop-toast")).toBe(false);
  });

  it("after Keep, starts a new countdown at the next poll when the silence goes on", async () => {
    const { result, bridge, poll } = await silentTake(5, 400);
    await poll();
    const first = result.current.pendingAutoStop;
    expect(first).toMatchObject({ reason: "silence" });
    act(() => result.current.cancelAutoStop());
    expect(result.current.pendingAutoStop).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(15_000));
    expect(bridge.argsOf("stop_recording")).toHaveLength(0);
    stored.silence = 430;
    await act(() => vi.advanceTimersByTimeAsync(15_000));
    expect(result.current.pendingAutoStop).toMatchObject({ reason: "silence" });
    expect(result.current.pendingAutoStop?.fireAt).toBe(first!.fireAt + SILENCE_POLL_MS);
  });

  it("stops once when the user stops during the countdown", async () => {
    const { result, bridge, windows, poll } = await silentTake(5, 400);
    await poll();
    await act(() => result.current.handleStopAndUpload());
    await flush();
    expect(result.current.pendingAutoStop).toBeNull();
    expect(windows.has("auto-stop-toast")).toBe(false);
    await act(() => vi.advanceTimersByTimeAsync(3 * SILENCE_POLL_MS));
    expect(bridge.argsOf("stop_recording")).toHaveLength(1);
    expect(result.current.uploads).toHaveLength(1);
  });

  it("stops a take paused during the countdown, and polls no silence while paused", async () => {
    const { result, bridge, poll } = await silentTake(5, 400);
    await poll();
    await act(() => result.current.pauseRecording());
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    await flush();
    expect(bridge.argsOf("stop_recording")).toHaveLength(1);
    expect(result.current.phase).toBe("idle");
    expect(result.current.uploads).toHaveLength(1);
    expect(bridge.argsOf("recording_silence_seconds")).toHaveLength(1);
  });

  it("counts a new timeout at the next poll once the cache is cleared", async () => {
    const { result, poll } = await silentTake(15, 700);
    await poll();
    expect(result.current.pendingAutoStop).toBeNull();
    // The user picks 10 minutes: the cached 15 still holds for a minute...
    stored.minutes = 10;
    await poll();
    expect(result.current.pendingAutoStop).toBeNull();
    // ...unless the settings page clears the cache, as it does when it saves.
    clearSilenceTimeoutCache();
    await poll();
    expect(result.current.pendingAutoStop).toMatchObject({ reason: "silence" });
  });

  it("reads the timeout at most once a minute", async () => {
    const { poll } = await silentTake(15, 0);
    for (let i = 0; i < 4; i += 1) await poll();
    // Polls at 30, 60, 90 and 120 s: read at 30 s, again at 90 s once 60 s have passed.
    expect(serviceClient.from).toHaveBeenCalledTimes(2);
    expect(serviceClient.from).toHaveBeenCalledWith("user_settings");
  });

  it("counts a silence the engine cannot tell as none", async () => {
    const { result, bridge, poll } = await silentTake(5, 0);
    bridge.handle("recording_silence_seconds", () => {
      throw "Audio thread not running";
    });
    await poll();
    await poll();
    expect(result.current.pendingAutoStop).toBeNull();
    expect(result.current.phase).toBe("recording");
  });
});

describe("useRecording", () => {
  it("throws outside its provider", () => {
    expect(() => renderHook(() => useRecording())).toThrow(
      "useRecording must be used within RecordingProvider",
    );
  });
});
