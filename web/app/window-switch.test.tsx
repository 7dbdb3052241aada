import { act, screen } from "@testing-library/react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { bootstrapWindow } from "./bootstrap";
import { i18nInit } from "../platform/i18n";
import { readWindowParam } from "../platform/windows/window-param";
import { OVERLAY_PAGES } from "./window-switch";

// Each page module is replaced by a marker naming it, so that the switch is tested apart from the
// pages. The main application's marker also records that its module was evaluated: an overlay
// must never load it. The overlay cases run before any case that mounts the main application.
const mainAppLoads = vi.hoisted(() => vi.fn());
const marker = vi.hoisted(() => (name: string) => ({ default: () => <p>page: {name}</p> }));
vi.mock("./App", () => {
  mainAppLoads();
  return marker("App");
});
vi.mock("../overlays/MeetingToast", () => marker("MeetingToast"));
vi.mock("../overlays/AutoStopToast", () => marker("AutoStopToast"));
vi.mock("../overlays/InfoToast", () => marker("InfoToast"));
vi.mock("../overlays/RecordingIndicator", () => marker("RecordingIndicator"));
vi.mock("../overlays/BrimwatchHud", () => marker("BrimwatchHud"));
vi.mock("../overlays/VoiceGlow", () => marker("VoiceGlow"));

describe("readWindowParam", () => {
  it.each([
    ["", null],
    ["?velka-window=info-toast", "info-toast"],
    ["?velka-window=brimwatch&velka-window=info-toast", "brimwatch"],
    ["?velka-window=", ""],
    ["?other=1", null],
    ["?x=1&velka-window=voice%2Dglow", "voice-glow"],
  ])("%j gives %j", (search, expected) => {
    expect(readWindowParam(search)).toBe(expected);
  });
});

describe("bootstrapWindow", () => {
  let root: Root;

  beforeEach(() => {
    i18nInit();
    document.body.innerHTML = '<div id="root"></div>';
    root = createRoot(document.getElementById("root")!);
  });

  afterEach(() => {
    act(() => root.unmount());
  });

  async function mount(value: string | null) {
    await act(async () => {
      await bootstrapWindow(root, value);
    });
  }

  const overlays: Array<[string, string, boolean]> = [
    ["meeting-toast", "MeetingToast", false],
    ["auto-stop-toast", "AutoStopToast", false],
    ["info-toast", "InfoToast", false],
    ["recording-indicator", "RecordingIndicator", true],
    ["brimwatch", "BrimwatchHud", true],
    ["voice-glow", "VoiceGlow", true],
  ];

  it("knows exactly the six overlay pages, in matching order", () => {
    expect(OVERLAY_PAGES.map((page) => [page.value, page.lockViewport])).toEqual(
      overlays.map(([value, , lock]) => [value, lock]),
    );
  });

  it.each(overlays)(
    "%s mounts its own page as a transparent overlay",
    async (value, page, lock) => {
      await mount(value);
      expect(await screen.findByText(`page: ${page}`)).toBeInTheDocument();
      const html = document.documentElement;
      expect(html).toHaveClass("velka-overlay-window");
      expect(html.style.backgroundColor).toBe("transparent");
      expect(document.body.style.backgroundColor).toBe("transparent");
      expect(document.getElementById("root")!.style.backgroundColor).toBe("transparent");
      expect(document.body.style.overflow).toBe(lock ? "hidden" : "");
      expect(html.style.height).toBe(lock ? "100%" : "");
      // The viewport lock never touches the page's own container.
      expect(document.getElementById("root")!.style.overflow).toBe("");
      expect(html.getAttribute("data-velka-theme")).toBe("light");
      expect(mainAppLoads).not.toHaveBeenCalled();
    },
  );

  it("applies the theme and language the main window stored", async () => {
    localStorage.setItem("velka_theme_mode", "dark");
    localStorage.setItem("velka_system_language", "zh-Hant");
    await mount("info-toast");
    const html = document.documentElement;
    expect(html).toHaveClass("dark");
    expect(html.getAttribute("data-velka-theme")).toBe("dark");
    expect(html.lang).toBe("zh-Hant");
    expect(mainAppLoads).not.toHaveBeenCalled();
  });

  it.each([null, "", "Meeting-Toast", "settings", "meeting-toast-abc"])(
    "%j mounts the main application without preparing the document",
    async (value) => {
      localStorage.setItem("velka_theme_mode", "dark");
      await mount(value);
      expect(await screen.findByText("page: App")).toBeInTheDocument();
      const html = document.documentElement;
      expect(html).not.toHaveClass("velka-overlay-window");
      expect(html).not.toHaveClass("dark");
      expect(html.hasAttribute("data-velka-theme")).toBe(false);
    },
  );
});
