import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { removeFakeBridge } from "../platform/native/testing";
import { UpdaterProvider, useUpdater } from "./UpdaterProvider";
import { FOUND, installUpdaterBridge, type UpdaterBridge } from "./updater-test-bridge";

function renderUpdater() {
  return renderHook(() => useUpdater(), { wrapper: UpdaterProvider });
}

async function step(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

let harness: UpdaterBridge;

beforeEach(() => {
  vi.useFakeTimers();
  harness = installUpdaterBridge();
});

afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
});

describe("UpdaterProvider", () => {
  it("reads the version and looks for an update silently 4 s after mounting", async () => {
    harness.checks = [{ ...FOUND, notes: "", date: "2026-01-02" }];
    const { result } = renderUpdater();
    await step(0);
    expect(result.current.version).toBe("0.1.28");
    await step(3_999);
    expect(harness.bridge.argsOf("plugin:updater|check")).toHaveLength(0);
    await step(1);
    expect(result.current.status).toBe("available");
    expect(result.current.update).toMatchObject({
      version: "0.2.0",
      notes: null,
      date: "2026-01-02",
    });
  });

  it("a silent check that finds nothing stays idle; a check by hand says up to date", async () => {
    const { result } = renderUpdater();
    await step(4_000);
    expect(result.current.status).toBe("idle");
    await act(() => result.current.check());
    expect(result.current.status).toBe("uptodate");
  });

  it("finds nothing outside the desktop app", async () => {
    removeFakeBridge();
    const { result } = renderUpdater();
    await step(4_000);
    expect(result.current.version).toBe("dev");
    expect(result.current.status).toBe("idle");
  });

  it("reports a failed check with its message, or a fixed text for a plain value", async () => {
    harness.checks = [{ fail: "manifest unreachable" }, { fail: new Error("bad manifest") }];
    const { result } = renderUpdater();
    await act(() => result.current.check());
    expect(result.current).toMatchObject({ status: "error", error: "Update check failed." });
    await act(() => result.current.check());
    expect(result.current).toMatchObject({ status: "error", error: "bad manifest" });
  });

  it("makes one check of two calls in a row", async () => {
    harness.holdChecks = true;
    const { result } = renderUpdater();
    await act(async () => {
      const first = result.current.check();
      const second = result.current.check();
      await vi.advanceTimersByTimeAsync(0);
      harness.releaseCheck();
      await Promise.all([first, second]);
    });
    expect(harness.bridge.argsOf("plugin:updater|check")).toHaveLength(1);
    expect(result.current.status).toBe("uptodate");
  });

  it("install without a known update does nothing", async () => {
    const { result } = renderUpdater();
    await act(() => result.current.install());
    expect(harness.bridge.argsOf("plugin:updater|download_and_install")).toHaveLength(0);
    expect(result.current).toMatchObject({ status: "idle", progress: null });
  });

  it("installs the found update, following its progress, and is then ready", async () => {
    harness.checks = [FOUND];
    harness.download.steps = [
      { event: "Started", data: { contentLength: 1000 } },
      { event: "Progress", data: { chunkLength: 250 } },
      "pause",
      { event: "Progress", data: { chunkLength: 750 } },
      { event: "Finished" },
    ];
    const { result } = renderUpdater();
    await act(() => result.current.check());
    let installing: Promise<void> = Promise.resolve();
    await act(async () => {
      installing = result.current.install();
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(result.current.status).toBe("downloading");
    expect(result.current.progress).toEqual({
      downloaded: 250,
      contentLength: 1000,
      fraction: 0.25,
    });
    await act(async () => {
      harness.next();
      await installing;
    });
    expect(result.current.status).toBe("ready");
    expect(result.current.progress).toEqual({
      downloaded: 1000,
      contentLength: 1000,
      fraction: 1,
    });
    expect(harness.bridge.listenerCount("updater://download-progress")).toBe(0);
  });

  it.each([
    { failure: "disk full", text: "Update download failed." },
    { failure: new Error("signature mismatch"), text: "signature mismatch" },
  ])("a failed install ($failure) is an error: $text", async ({ failure, text }) => {
    harness.checks = [FOUND];
    harness.download.failure = failure;
    const { result } = renderUpdater();
    await act(() => result.current.check());
    await act(() => result.current.install());
    expect(result.current).toMatchObject({ status: "error", error: text });
  });

  it.each([
    { failure: "exec failed", text: "Relaunch failed." },
    { failure: new Error("no such file"), text: "no such file" },
  ])("a failed restart ($failure) is an error: $text", async ({ failure, text }) => {
    harness.bridge.handle("plugin:process|restart", () => {
      throw failure;
    });
    const { result } = renderUpdater();
    await act(() => result.current.relaunch());
    expect(harness.bridge.argsOf("plugin:process|restart")).toHaveLength(1);
    expect(result.current).toMatchObject({ status: "error", error: text });
  });

  it("throws outside its provider", () => {
    expect(() => renderHook(() => useUpdater())).toThrow(
      "useUpdater must be used within an <UpdaterProvider>",
    );
  });
});
