import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge } from "../platform/native/testing";
import { UpdaterProvider, useUpdater } from "./UpdaterProvider";

function renderUpdater() {
  return renderHook(() => useUpdater(), { wrapper: UpdaterProvider });
}

async function step(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
});

describe("UpdaterProvider", () => {
  it("reads the version and looks for an update silently 4 s after mounting", async () => {
    const bridge = installFakeBridge({
      commands: {
        "plugin:app|version": () => "0.1.28",
        "plugin:updater|check": () => ({
          version: "0.2.0",
          currentVersion: "0.1.28",
          body: "",
          date: "2026-01-02",
        }),
      },
    });
    const { result } = renderUpdater();
    await step(0);
    expect(result.current.version).toBe("0.1.28");
    await step(3_999);
    expect(bridge.argsOf("plugin:updater|check")).toHaveLength(0);
    await step(1);
    expect(result.current.status).toBe("available");
    expect(result.current.update).toMatchObject({
      version: "0.2.0",
      notes: null,
      date: "2026-01-02",
    });
  });

  it("finds nothing outside the desktop app: silent stays idle, by hand says up to date", async () => {
    const { result } = renderUpdater();
    await step(4_000);
    expect(result.current.version).toBe("dev");
    expect(result.current.status).toBe("idle");
    await act(() => result.current.check());
    expect(result.current.status).toBe("uptodate");
  });

  it("reports a failed check with its message, or a fixed text for a plain value", async () => {
    const bridge = installFakeBridge({
      commands: {
        "plugin:updater|check": () => {
          throw "manifest unreachable";
        },
      },
    });
    const { result } = renderUpdater();
    await act(() => result.current.check());
    expect(result.current).toMatchObject({ status: "error", error: "Update check failed." });
    bridge.handle("plugin:updater|check", () => Promise.reject(new Error("bad signature")));
    await act(() => result.current.check());
    expect(result.current).toMatchObject({ status: "error", error: "bad signature" });
  });

  it("throws outside its provider", () => {
    expect(() => renderHook(() => useUpdater())).toThrow(
      "useUpdater must be used within an <UpdaterProvider>",
    );
  });
});
