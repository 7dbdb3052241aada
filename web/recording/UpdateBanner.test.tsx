import { act, fireEvent, render, screen } from "@testing-library/react";
import { useEffect } from "react";
import { beforeAll, describe, expect, it, vi } from "vitest";
import { i18nInit } from "../platform/i18n";
import { PENDING_RECORDINGS_KEY } from "./pending-recordings";
import { RecordingProvider, useRecording, type RecordingContextValue } from "./RecordingProvider";
import { STOPPED_TAKE } from "./recording-test-bridge";
import { UpdateBanner } from "./UpdateBanner";
import { UpdaterProvider, useUpdater, type UpdaterState } from "./UpdaterProvider";
import {
  FOUND,
  installUpdaterBridgeEachTest,
  step,
  type UpdaterBridge,
} from "./updater-test-bridge";

let harness: UpdaterBridge;
/** The provider's latest state, as the banner sees it. */
const latest: { state: UpdaterState | null; recording: RecordingContextValue | null } = {
  state: null,
  recording: null,
};
function updater(): UpdaterState {
  if (!latest.state) throw new Error("the provider has not rendered");
  return latest.state;
}

function Probe() {
  const state = useUpdater();
  const recording = useRecording();
  useEffect(() => {
    latest.state = state;
    latest.recording = recording;
  });
  return null;
}

function renderBanner() {
  return render(
    <UpdaterProvider>
      <RecordingProvider>
        <UpdateBanner />
        <Probe />
      </RecordingProvider>
    </UpdaterProvider>,
  );
}

const banner = () => screen.queryByTestId("update-banner");

beforeAll(() => {
  i18nInit();
});

installUpdaterBridgeEachTest((installed) => (harness = installed));

describe("UpdateBanner", () => {
  it("shows nothing after a silent check that finds nothing, nor after one by hand", async () => {
    renderBanner();
    await step(4_000);
    expect(updater().status).toBe("idle");
    expect(banner()).toBeNull();
    await act(() => updater().check());
    expect(updater().status).toBe("uptodate");
    expect(banner()).toBeNull();
  });

  it("stays hidden after a failed silent check", async () => {
    harness.checks = [{ fail: new Error("manifest unreachable") }];
    renderBanner();
    await step(4_000);
    expect(updater()).toMatchObject({ status: "error", error: "manifest unreachable" });
    expect(banner()).toBeNull();
  });

  it("offers a found update; Later hides it, also when found again; a download shows it", async () => {
    harness.checks = [FOUND];
    harness.download.steps = [{ event: "Started", data: { contentLength: 10 } }, "pause"];
    renderBanner();
    await step(4_000);
    expect(banner()).toHaveTextContent("Update available");
    expect(banner()).toHaveTextContent("Version 0.2.0 is ready to install.");
    fireEvent.click(screen.getByRole("button", { name: "Later" }));
    expect(banner()).toBeNull();
    await act(() => updater().check());
    expect(updater().status).toBe("available");
    expect(banner()).toBeNull();
    await act(async () => {
      void updater().install();
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(banner()).toHaveTextContent("Downloading update… 0%");
  });

  it("Install downloads with progress, then Restart now restarts", async () => {
    harness.checks = [FOUND];
    harness.download.steps = [
      { event: "Started", data: { contentLength: 1000 } },
      { event: "Progress", data: { chunkLength: 400 } },
      { event: "Progress", data: { chunkLength: 100 } },
      "pause",
      { event: "Finished" },
    ];
    harness.bridge.handle("plugin:process|restart", () => null);
    renderBanner();
    await step(4_000);
    fireEvent.click(screen.getByRole("button", { name: "Install" }));
    await step();
    expect(banner()).toHaveAttribute("data-status", "downloading");
    expect(banner()).toHaveTextContent("Downloading update… 50%");
    expect(screen.getByTestId("update-progress")).toHaveStyle({ width: "50%" });
    await act(async () => {
      harness.next();
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(banner()).toHaveTextContent("Update ready");
    expect(banner()).toHaveTextContent("Restart Velka to finish updating.");
    fireEvent.click(screen.getByRole("button", { name: "Restart now" }));
    await step();
    expect(harness.bridge.argsOf("plugin:process|restart")).toHaveLength(1);
  });

  it("asks before Restart now ends a running take, and restarts once the take is kept", async () => {
    harness.checks = [FOUND];
    harness.download.steps = [
      { event: "Started", data: { contentLength: 10 } },
      { event: "Finished" },
    ];
    let armed = false;
    harness.bridge.handle("plugin:process|restart", () => null);
    harness.bridge.handle("set_tray_recording", () => null);
    // The upload of the stopped take is still under way when the restart comes.
    harness.bridge.handle("compress_recording_file_opus", () => new Promise(() => undefined));
    harness.bridge.handle("start_recording", () => ((armed = true), null));
    harness.bridge.handle("recording_take_path", () => (armed ? STOPPED_TAKE.filePath : null));
    harness.bridge.handle("stop_recording", () => ((armed = false), STOPPED_TAKE));
    renderBanner();
    await step(4_000);
    fireEvent.click(screen.getByRole("button", { name: "Install" }));
    await step();
    await act(async () => {
      await latest.recording?.startRecording();
    });

    fireEvent.click(screen.getByRole("button", { name: "Restart now" }));
    await step();
    expect(screen.getByRole("alertdialog")).toHaveTextContent("Restart during a recording?");
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(latest.recording?.phase).toBe("recording");
    expect(harness.bridge.argsOf("plugin:process|restart")).toEqual([]);

    fireEvent.click(screen.getByRole("button", { name: "Restart now" }));
    fireEvent.click(screen.getByRole("button", { name: "Stop and restart" }));
    await step();
    expect(harness.bridge.argsOf("stop_recording")).toHaveLength(1);
    expect(JSON.parse(localStorage.getItem(PENDING_RECORDINGS_KEY) ?? "[]")).toEqual([
      expect.objectContaining({ filePath: STOPPED_TAKE.filePath, status: "uploading" }),
    ]);
    expect(harness.bridge.argsOf("plugin:process|restart")).toHaveLength(1);
  });

  it("can be hidden while it downloads, shows again when ready, and can be hidden then too", async () => {
    harness.checks = [FOUND];
    harness.download.steps = [{ event: "Started", data: { contentLength: 10 } }, "pause"];
    renderBanner();
    await step(4_000);
    fireEvent.click(screen.getByRole("button", { name: "Install" }));
    await step();
    expect(banner()).toHaveAttribute("data-status", "downloading");
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(banner()).toBeNull();
    await act(async () => {
      harness.next();
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(updater().status).toBe("ready");
    expect(banner()).toHaveTextContent("Update ready");
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(banner()).toBeNull();
    expect(updater().status).toBe("ready");
  });

  it("shows 0 % for a download without a length until it finishes", async () => {
    harness.checks = [FOUND];
    harness.download.steps = [
      { event: "Started", data: { contentLength: null } },
      { event: "Progress", data: { chunkLength: 4096 } },
      "pause",
      { event: "Finished" },
      "pause",
    ];
    renderBanner();
    await step(4_000);
    fireEvent.click(screen.getByRole("button", { name: "Install" }));
    await step();
    expect(banner()).toHaveTextContent("Downloading update… 0%");
    await act(async () => {
      harness.next();
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(banner()).toHaveTextContent("Downloading update… 100%");
    expect(updater().progress).toEqual({ downloaded: 0, contentLength: 0, fraction: 1 });
  });

  it("hides after a failed download", async () => {
    harness.checks = [FOUND];
    harness.download.failure = "the update package failed signature verification";
    renderBanner();
    await step(4_000);
    fireEvent.click(screen.getByRole("button", { name: "Install" }));
    await step();
    expect(updater()).toMatchObject({ status: "error", error: "Update download failed." });
    expect(banner()).toBeNull();
  });
});
