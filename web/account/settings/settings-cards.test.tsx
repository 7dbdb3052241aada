import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { i18nInit } from "../../platform/i18n";
import { installFakeBridge, removeFakeBridge } from "../../platform/native/testing";
import { RecordingProvider } from "../../recording/RecordingProvider";
import type { UpdaterState } from "../../recording/UpdaterProvider";
import { AboutCard } from "./AboutCard";
import { SystemAudioCard } from "./SystemAudioCard";

const updater = vi.hoisted(() => ({ current: {} as UpdaterState }));
vi.mock("../../recording/UpdaterProvider", () => ({ useUpdater: () => updater.current }));

beforeAll(() => {
  i18nInit();
});
afterEach(() => {
  removeFakeBridge();
  localStorage.clear();
});

describe("AboutCard", () => {
  function renderWith(state: Partial<UpdaterState>) {
    updater.current = {
      version: "2.0.0",
      status: "idle",
      update: { version: "2.1.0", currentVersion: "2.0.0", notes: null, date: null, handle: null },
      progress: { downloaded: 50, contentLength: 100, fraction: 0.5 },
      error: null,
      check: vi.fn(async () => undefined),
      install: vi.fn(async () => undefined),
      relaunch: vi.fn(async () => undefined),
      ...state,
    };
    render(
      <RecordingProvider>
        <AboutCard />
      </RecordingProvider>,
    );
    return updater.current;
  }

  it.each([
    ["available", "Install", "install", true],
    ["ready", "Restart", "relaunch", true],
    ["uptodate", "Check for updates", "check", true],
    ["checking", "Checking…", null, false],
    ["downloading", "Check for updates", null, false],
  ] as const)("in status %s offers %s", (status, label, action, enabled) => {
    const state = renderWith({ status });
    const button = screen.getByRole("button", { name: label });
    expect(button).toHaveProperty("disabled", !enabled);
    fireEvent.click(button);
    if (action) expect(state[action]).toHaveBeenCalledTimes(1);
    if (action === "check") expect(state.check).toHaveBeenCalledWith();
  });

  it("shows the download's percentage", () => {
    renderWith({ status: "downloading" });
    expect(screen.getByTestId("version-line")).toHaveTextContent("Downloading 2.1.0… 50%");
  });

  it("shows the error text in status error", () => {
    renderWith({ status: "error", error: "Signature mismatch" });
    expect(screen.getByText("Signature mismatch")).toBeInTheDocument();
    expect(screen.getByTestId("version-line")).toHaveTextContent(/^Version 2\.0\.0$/);
  });
});

describe("SystemAudioCard", () => {
  const selfTest = (peak: number) => ({
    available: true,
    started: true,
    permissionGranted: true,
    frames: 10,
    peak,
    sampleRate: 48000,
    message: `peak ${peak}`,
    diagnostics: "pulse loopback",
  });

  it("stores the choice and asks for the permission only when turned on", async () => {
    const bridge = installFakeBridge().handle("request_system_audio_permission", () => true);
    render(<SystemAudioCard />);
    const capture = screen.getByRole("switch", { name: "Capture System Audio" });
    expect(capture).toHaveAttribute("aria-checked", "true");
    await act(async () => fireEvent.click(capture));
    expect(localStorage.getItem("velka_capture_system_audio")).toBe("0");
    expect(screen.queryByRole("button", { name: "Test system audio →" })).toBeNull();
    await act(async () => fireEvent.click(capture));
    expect(localStorage.getItem("velka_capture_system_audio")).toBe("1");
    expect(bridge.calls.map((call) => call.cmd)).toEqual(["request_system_audio_permission"]);
  });

  it.each([
    [0.0005, "text-success"],
    [0.0004, "text-foreground-secondary"],
  ])("shows a peak of %f in %s", async (peak, colour) => {
    installFakeBridge()
      .handle("request_system_audio_permission", () => true)
      .handle("system_audio_self_test", () => selfTest(peak));
    render(<SystemAudioCard />);
    await act(async () =>
      fireEvent.click(screen.getByRole("button", { name: "Test system audio →" })),
    );
    expect(screen.getByText(`peak ${peak}`)).toHaveClass(colour);
    expect(screen.getByText("pulse loopback")).toBeInTheDocument();
  });
});
