import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Monitor, WebviewWindowOptions } from "../platform/native";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../platform/native/testing";
import { INDICATOR_POSITION_KEY } from "../platform/windows/indicator-position";
import {
  closeRecordingIndicator,
  hideAutoStopToast,
  keepOnScreen,
  meetingToastLabel,
  OVERLAY_WINDOW_OPTIONS,
  pushIndicatorState,
  raiseMainWindow,
  readSavedIndicatorPosition,
  resolveIndicatorPosition,
  saveIndicatorPosition,
  showAutoStopToast,
  showInfoToast,
  showRecordingIndicator,
  spawnMeetingToast,
} from "./overlay-launchers";

function monitor(
  x: number,
  y: number,
  width: number,
  height: number,
  scaleFactor = 1,
  workArea = { position: { x, y }, size: { width, height } },
): Monitor {
  return { name: "screen", position: { x, y }, size: { width, height }, scaleFactor, workArea };
}

const FULL_HD = monitor(0, 0, 1920, 1080, 1, {
  position: { x: 0, y: 32 },
  size: { width: 1920, height: 1048 },
});

interface HostSetup {
  windows?: string[];
  primary?: Monitor | null | "fails";
  monitors?: Monitor[];
}

/** A desktop host with windows that come and go, seen from the main window. */
function desktopHost({ windows = ["main"], primary = FULL_HD, monitors }: HostSetup = {}) {
  const open = new Set(windows);
  const bridge = installFakeBridge({ label: "main" });
  const fine = () => null;
  bridge
    .handle("plugin:window|get_all_windows", () => [...open])
    .handle("plugin:window|primary_monitor", () => {
      if (primary === "fails") throw "no display";
      return primary;
    })
    .handle(
      "plugin:window|available_monitors",
      () => monitors ?? (primary && primary !== "fails" ? [primary] : []),
    )
    .handle("plugin:webview|create_webview_window", (args) => {
      const { options } = args as { options: WebviewWindowOptions };
      if (open.has(options.label)) throw `a window with label \`${options.label}\` already exists`;
      open.add(options.label);
    })
    .handle("plugin:window|close", (args) => {
      open.delete((args as { label: string }).label);
    })
    .handle("plugin:window|show", fine)
    .handle("plugin:window|set_focus", fine)
    .handle("plugin:window|set_always_on_top", fine)
    .handle("apply_overlay_window_behavior", fine);
  return { bridge, open };
}

function createdWindows(bridge: FakeBridge): WebviewWindowOptions[] {
  return bridge
    .argsOf("plugin:webview|create_webview_window")
    .map((args) => (args as { options: WebviewWindowOptions }).options);
}

function onlyCreated(bridge: FakeBridge): WebviewWindowOptions {
  const created = createdWindows(bridge);
  expect(created).toHaveLength(1);
  return created[0];
}

function queryOf(options: WebviewWindowOptions): Array<[string, string]> {
  const [page, query] = options.url.split("?");
  expect(page).toBe("index.html");
  return [...new URLSearchParams(query)];
}

function commandsIn(bridge: FakeBridge): string[] {
  return bridge.calls
    .map((call) => call.cmd)
    .filter((cmd) => cmd !== "plugin:window|get_all_windows");
}

beforeEach(() => {
  // The indicator's spawn guard clears on a timer.
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  vi.spyOn(Date, "now").mockReturnValue(1_700_000_000_000);
});

afterEach(() => {
  // No guard links two cases.
  vi.runOnlyPendingTimers();
  vi.useRealTimers();
  removeFakeBridge();
});

describe("meetingToastLabel", () => {
  it.each([
    ["evt_42-A", "meeting-toast-evt_42-A"],
    ["abc:123/def ghi", "meeting-toast-abc123defghi"],
    ["réunion@équipe", "meeting-toast-runionquipe"],
    ["", "meeting-toast-unknown"],
    ["@@@ ::", "meeting-toast-unknown"],
    ["x".repeat(39) + "?yz", "meeting-toast-" + "x".repeat(39) + "y"],
    ["a".repeat(60), "meeting-toast-" + "a".repeat(40)],
  ])("%j gives %j", (id, label) => {
    expect(meetingToastLabel(id)).toBe(label);
  });
});

describe("outside the desktop app", () => {
  it("every launcher returns without touching anything", async () => {
    const warn = vi.spyOn(console, "warn");
    const error = vi.spyOn(console, "error");
    await spawnMeetingToast({ id: "1", title: "Standup", startIso: "2024-01-01T10:00:00Z" });
    await showAutoStopToast({ reason: "silence", fireAt: Date.now() + 10_000 });
    await hideAutoStopToast();
    await showInfoToast({ title: "Recording started", body: "Meeting detected" });
    await showRecordingIndicator();
    await closeRecordingIndicator();
    await pushIndicatorState({ phase: "recording", elapsed: 3, meetingTitle: null });
    await raiseMainWindow();
    expect(warn).not.toHaveBeenCalled();
    expect(error).not.toHaveBeenCalled();
  });
});

describe("spawnMeetingToast", () => {
  const meeting = {
    id: "cal:evt/42",
    title: "Weekly sync",
    startIso: "2024-05-01T09:00:00.000Z",
    joinUrl: "https://meet.example.com/abc-defg",
  };

  it("opens the reminder near the primary screen's top right corner, then applies the overlay behaviour", async () => {
    // 2560 physical pixels at scale 2: 1280 logical.
    const { bridge } = desktopHost({ primary: monitor(0, 0, 2560, 1600, 2) });
    await spawnMeetingToast(meeting);
    expect(onlyCreated(bridge)).toEqual({
      ...OVERLAY_WINDOW_OPTIONS,
      label: "meeting-toast-calevt42",
      url: expect.any(String),
      title: "Velka meeting reminder",
      width: 380,
      height: 150,
      x: 1280 - 380 - 16,
      y: 48,
    });
    expect(queryOf(onlyCreated(bridge))).toEqual([
      ["velka-window", "meeting-toast"],
      ["eventId", "cal:evt/42"],
      ["title", "Weekly sync"],
      ["start", "2024-05-01T09:00:00.000Z"],
      ["join", "https://meet.example.com/abc-defg"],
      ["durationMs", "10000"],
    ]);
    expect(commandsIn(bridge).slice(-2)).toEqual([
      "plugin:webview|create_webview_window",
      "apply_overlay_window_behavior",
    ]);
    expect(bridge.argsOf("apply_overlay_window_behavior")).toEqual([
      { label: "meeting-toast-calevt42" },
    ]);
  });

  it("passes every overlay window option the host needs", () => {
    expect(OVERLAY_WINDOW_OPTIONS).toEqual({
      decorations: false,
      transparent: true,
      backgroundColor: [0, 0, 0, 0],
      resizable: false,
      alwaysOnTop: true,
      skipTaskbar: true,
      focus: false,
      shadow: false,
      visibleOnAllWorkspaces: true,
    });
  });

  it("names an untitled meeting, cuts long titles and leaves out a missing join address", async () => {
    const { bridge } = desktopHost();
    await spawnMeetingToast({ id: "a", title: "", startIso: "" });
    await spawnMeetingToast({ id: "b", title: "é".repeat(250), startIso: "" });
    const [untitled, long] = createdWindows(bridge).map(queryOf);
    expect(untitled).toEqual([
      ["velka-window", "meeting-toast"],
      ["eventId", "a"],
      ["title", "Meeting"],
      ["start", ""],
      ["durationMs", "10000"],
    ]);
    expect(new Map(long).get("title")).toBe("é".repeat(200));
  });

  it.each([
    ["no primary monitor", null, { x: 100, y: 60 }],
    ["a failing monitor query", "fails" as const, { x: 100, y: 60 }],
    ["a screen narrower than the toast", monitor(0, 0, 300, 600), { x: 0, y: 48 }],
  ])("with %s it opens at %j", async (_, primary, position) => {
    const { bridge } = desktopHost({ primary });
    await spawnMeetingToast(meeting);
    expect(onlyCreated(bridge)).toMatchObject(position);
  });

  it("brings an existing reminder of the same meeting forward instead of opening another", async () => {
    const { bridge } = desktopHost({ windows: ["main", "meeting-toast-calevt42"] });
    await spawnMeetingToast({ ...meeting, id: "cal/evt:42" });
    expect(createdWindows(bridge)).toEqual([]);
    expect(commandsIn(bridge)).toEqual(["plugin:window|show", "plugin:window|set_focus"]);
    expect(bridge.argsOf("plugin:window|set_focus")).toEqual([{ label: "meeting-toast-calevt42" }]);
  });

  it("logs a window that cannot be created and applies no behaviour to it", async () => {
    const { bridge } = desktopHost();
    bridge.handle("plugin:webview|create_webview_window", () => {
      throw "the event loop has ended";
    });
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await spawnMeetingToast(meeting);
    expect(error).toHaveBeenCalledWith(
      "[MeetingToast] Failed to spawn popup window:",
      "the event loop has ended",
    );
    expect(bridge.argsOf("apply_overlay_window_behavior")).toEqual([]);
  });
});

describe("showAutoStopToast and hideAutoStopToast", () => {
  const now = 1_700_000_000_000;

  it("replaces a running countdown with a new one", async () => {
    const { bridge, open } = desktopHost({ windows: ["main", "auto-stop-toast"] });
    await showAutoStopToast({ reason: "mic-released", fireAt: now + 10_000 });
    expect(commandsIn(bridge)).toEqual([
      "plugin:window|close",
      "plugin:window|primary_monitor",
      "plugin:webview|create_webview_window",
      "apply_overlay_window_behavior",
    ]);
    const options = onlyCreated(bridge);
    expect(options).toMatchObject({
      label: "auto-stop-toast",
      title: "Velka auto-stop",
      width: 380,
      height: 168,
      x: 1920 - 380 - 16,
      y: 112,
    });
    expect(queryOf(options)).toEqual([
      ["velka-window", "auto-stop-toast"],
      ["reason", "mic-released"],
      ["fireAt", String(now + 10_000)],
      ["durationMs", "10000"],
    ]);
    expect(open.has("auto-stop-toast")).toBe(true);
  });

  it.each([
    [now + 4_200, "4200"],
    [now + 300, "1000"],
    [now - 5_000, "1000"],
  ])("a countdown ending at %d lasts %s ms", async (fireAt, duration) => {
    const { bridge } = desktopHost();
    await showAutoStopToast({ reason: "silence", fireAt });
    expect(new Map(queryOf(onlyCreated(bridge))).get("durationMs")).toBe(duration);
  });

  it("opens at x 100 when the primary monitor cannot be read", async () => {
    const { bridge } = desktopHost({ primary: null });
    await showAutoStopToast({ reason: "silence", fireAt: now + 10_000 });
    expect(onlyCreated(bridge)).toMatchObject({ x: 100, y: 112 });
  });

  it("hides the countdown only when there is one, and logs a failed close", async () => {
    const { bridge } = desktopHost();
    await hideAutoStopToast();
    expect(bridge.argsOf("plugin:window|close")).toEqual([]);

    desktopHost({ windows: ["main", "auto-stop-toast"] }).bridge.handle(
      "plugin:window|close",
      () => {
        throw "window `auto-stop-toast` not found";
      },
    );
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await hideAutoStopToast();
    expect(warn).toHaveBeenCalledWith(
      "[AutoStopToast] close failed:",
      "window `auto-stop-toast` not found",
    );
  });
});

describe("showInfoToast", () => {
  it.each([
    [undefined, "4000"],
    [500, "1500"],
    [1500, "1500"],
    [8000, "8000"],
  ])("durationMs %j is passed on as %s", async (durationMs, expected) => {
    const { bridge } = desktopHost();
    await showInfoToast({ title: "Recording stopped", body: "Meeting ended", durationMs });
    expect(queryOf(onlyCreated(bridge))).toEqual([
      ["velka-window", "info-toast"],
      ["title", "Recording stopped"],
      ["body", "Meeting ended"],
      ["durationMs", expected],
    ]);
  });

  it("replaces an open toast, cuts the texts and places the window", async () => {
    const { bridge } = desktopHost({ windows: ["main", "info-toast"] });
    await showInfoToast({ title: "t".repeat(130), body: "b".repeat(300) });
    expect(bridge.argsOf("plugin:window|close")).toEqual([{ label: "info-toast" }]);
    const options = onlyCreated(bridge);
    expect(options).toMatchObject({
      label: "info-toast",
      title: "Velka",
      width: 380,
      height: 118,
      x: 1524,
      y: 112,
    });
    const query = new Map(queryOf(options));
    expect(query.get("title")).toBe("t".repeat(120));
    expect(query.get("body")).toBe("b".repeat(240));
    expect(bridge.argsOf("apply_overlay_window_behavior")).toEqual([{ label: "info-toast" }]);
  });

  it("logs a window that cannot be created", async () => {
    desktopHost().bridge.handle("plugin:webview|create_webview_window", () => {
      throw "boom";
    });
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await showInfoToast({ title: "Recording started", body: "" });
    expect(error).toHaveBeenCalledWith("[InfoToast] Failed to spawn popup window:", "boom");
  });
});

describe("showRecordingIndicator", () => {
  it("opens the pill at the top right when no position is stored, without overlay behaviour", async () => {
    const { bridge } = desktopHost();
    await showRecordingIndicator();
    const options = onlyCreated(bridge);
    expect(options).toEqual({
      ...OVERLAY_WINDOW_OPTIONS,
      label: "recording-indicator",
      url: "index.html?velka-window=recording-indicator",
      title: "Velka recording",
      width: 200,
      height: 44,
      x: 1920 - 200 - 24,
      y: 56,
    });
    expect(bridge.argsOf("apply_overlay_window_behavior")).toEqual([]);
  });

  it("opens at (100, 56) when the primary monitor cannot be read", async () => {
    const { bridge } = desktopHost({ primary: "fails" });
    await showRecordingIndicator();
    expect(onlyCreated(bridge)).toMatchObject({ x: 100, y: 56 });
  });

  it.each([
    ["a position on the screen", '{"x":40,"y":700}', { x: 40, y: 700 }],
    ["a position on the second screen", '{"x":2400,"y":300}', { x: 2400, y: 300 }],
    ["a position left on a screen that is gone", '{"x":5000,"y":-900}', { x: 1720, y: 32 }],
    ["numbers written as text", '{"x":"40","y":"700"}', { x: 1696, y: 56 }],
    ["a position without y", '{"x":40}', { x: 1696, y: 56 }],
    ["not JSON", "{x:40,y:700", { x: 1696, y: 56 }],
    ["a JSON list", "[40,700]", { x: 1696, y: 56 }],
  ])("with %s it opens at %j", async (_, stored, position) => {
    localStorage.setItem(INDICATOR_POSITION_KEY, stored);
    const { bridge } = desktopHost({ monitors: [FULL_HD, monitor(1920, 0, 2560, 1440)] });
    await showRecordingIndicator();
    expect(onlyCreated(bridge)).toMatchObject(position);
  });

  it("shows an open indicator again and keeps it on top instead of opening another", async () => {
    const { bridge } = desktopHost({ windows: ["main", "recording-indicator"] });
    await showRecordingIndicator();
    expect(createdWindows(bridge)).toEqual([]);
    expect(commandsIn(bridge)).toEqual(["plugin:window|show", "plugin:window|set_always_on_top"]);
    expect(bridge.argsOf("plugin:window|set_always_on_top")).toEqual([
      { label: "recording-indicator", value: true },
    ]);
  });

  it.each([
    ["100 ms after the start of a creation still under way", "pending", 100, 1],
    ["350 ms after the start of a creation that takes 500 ms", "slow", 350, 1],
    ["299 ms after a failed creation", "fails", 299, 1],
    ["300 ms after a failed creation", "fails", 300, 2],
    ["400 ms after a failed creation", "fails", 400, 2],
  ] as const)("a second show %s makes %i creation(s)", async (_, first, after, creations) => {
    const { bridge } = desktopHost();
    vi.spyOn(console, "error").mockImplementation(() => {});
    // The host does not list the window: its creation is still under way, or it failed.
    bridge.handle("plugin:webview|create_webview_window", () => {
      if (first === "fails") throw "the host is busy";
      if (first === "slow") return new Promise((resolve) => setTimeout(resolve, 500));
    });
    const firstShow = showRecordingIndicator();
    await vi.advanceTimersByTimeAsync(after);
    await showRecordingIndicator();
    await vi.advanceTimersByTimeAsync(1_000);
    await firstShow;
    expect(createdWindows(bridge)).toHaveLength(creations);
  });

  it("logs a window that cannot be created", async () => {
    desktopHost().bridge.handle("plugin:webview|create_webview_window", () => {
      throw "no display";
    });
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await showRecordingIndicator();
    expect(error).toHaveBeenCalledWith(
      "[RecordingIndicator] Failed to spawn window:",
      "no display",
    );
  });
});

describe("keepOnScreen", () => {
  const size = { width: 200, height: 44 };
  const left = monitor(-1280, 0, 1280, 1024);
  const hiDpi = monitor(0, 0, 3840, 2160, 2, {
    position: { x: 0, y: 0 },
    size: { width: 3840, height: 2080 },
  });

  it.each([
    ["inside the primary screen", { x: 100, y: 100 }, [FULL_HD], FULL_HD, { x: 100, y: 100 }],
    [
      "on a screen left of the primary",
      { x: -600, y: 400 },
      [FULL_HD, left],
      FULL_HD,
      { x: -600, y: 400 },
    ],
    ["half over the right edge", { x: 1800, y: 400 }, [FULL_HD], FULL_HD, { x: 1800, y: 400 }],
    ["right of every screen", { x: 4000, y: 400 }, [FULL_HD], FULL_HD, { x: 1720, y: 400 }],
    ["above every screen", { x: 300, y: -500 }, [FULL_HD], FULL_HD, { x: 300, y: 32 }],
    ["below a 4K screen at scale 2", { x: 500, y: 1200 }, [hiDpi], hiDpi, { x: 500, y: 996 }],
    ["gone, with no primary reported", { x: 9000, y: 9000 }, [left], null, { x: -200, y: 980 }],
    ["anywhere, with no screen reported", { x: 9000, y: 9000 }, [], null, { x: 9000, y: 9000 }],
  ])("a window %s: %j goes to %j", (_, position, monitors, primary, expected) => {
    expect(keepOnScreen(position, size, monitors, primary)).toEqual(expected);
  });
});

describe("closeRecordingIndicator and pushIndicatorState", () => {
  it("closes the indicator when it is open and logs a failed close", async () => {
    const { bridge, open } = desktopHost({ windows: ["main", "recording-indicator"] });
    await closeRecordingIndicator();
    expect(open.has("recording-indicator")).toBe(false);
    await closeRecordingIndicator();
    expect(bridge.argsOf("plugin:window|close")).toHaveLength(1);

    bridge.handle("plugin:window|get_all_windows", () => {
      throw "the event loop has ended";
    });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await closeRecordingIndicator();
    expect(warn).toHaveBeenCalledWith(
      "[RecordingIndicator] close failed:",
      "the event loop has ended",
    );
  });

  it("sends the state to every window and logs a failed push", async () => {
    const { bridge } = desktopHost();
    const received: unknown[] = [];
    await bridge.listen("velka:indicator:state", (event) => received.push(event.payload));
    await pushIndicatorState({ phase: "paused", elapsed: 75, meetingTitle: "Design review" });
    expect(bridge.argsOf("plugin:event|emit")).toEqual([
      {
        event: "velka:indicator:state",
        payload: { phase: "paused", elapsed: 75, meetingTitle: "Design review" },
      },
    ]);
    expect(received).toEqual([{ phase: "paused", elapsed: 75, meetingTitle: "Design review" }]);

    bridge.handle("plugin:event|emit", () => {
      throw "denied";
    });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await pushIndicatorState({ phase: "recording", elapsed: 76, meetingTitle: null });
    expect(warn).toHaveBeenCalledWith("[RecordingIndicator] state push failed:", "denied");
  });
});

describe("on a primary monitor 1920 physical pixels wide at scale 1.5", () => {
  const primary = monitor(0, 0, 1920, 1080, 1.5);

  it.each([
    ["the indicator", () => showRecordingIndicator(), { x: 1056, y: 56 }],
    [
      "the auto-stop toast",
      () => showAutoStopToast({ reason: "silence", fireAt: Date.now() + 10_000 }),
      { x: 884, y: 112 },
    ],
    ["the info toast", () => showInfoToast({ title: "Velka", body: "" }), { x: 884, y: 112 }],
  ])("%s opens at %j", async (_, open, position) => {
    const { bridge } = desktopHost({ primary });
    await open();
    expect(onlyCreated(bridge)).toMatchObject(position);
  });
});

describe("a new indicator beside the main window", () => {
  /** The main window at the top right of the full-HD screen at scale 2 (so 1040 x 0 logical). */
  function mainWindowAtTopRight(shown: { visible: boolean; minimized: boolean }) {
    const { bridge } = desktopHost({ primary: monitor(0, 0, 3840, 2160, 2) });
    bridge
      .handle("plugin:window|is_visible", () => shown.visible)
      .handle("plugin:window|is_minimized", () => shown.minimized)
      .handle("plugin:window|outer_position", () => ({ x: 2940, y: 0 }))
      .handle("plugin:window|inner_size", () => ({ width: 900, height: 1600 }))
      .handle("plugin:window|scale_factor", () => 2);
    return bridge;
  }

  it.each([
    ["shown", { visible: true, minimized: false }, { x: 1696, y: 980 }],
    ["minimised", { visible: true, minimized: true }, { x: 1696, y: 56 }],
    ["hidden in the tray", { visible: false, minimized: false }, { x: 1696, y: 56 }],
  ])("opens clear of the main window when it is %s", async (_, shown, position) => {
    const bridge = mainWindowAtTopRight(shown);
    await showRecordingIndicator();
    expect(onlyCreated(bridge)).toMatchObject(position);
    expect(bridge.argsOf("plugin:window|outer_position")).toEqual([{ label: "main" }]);
  });

  it("keeps a saved position even where the main window lies", async () => {
    const bridge = mainWindowAtTopRight({ visible: true, minimized: false });
    saveIndicatorPosition(1700, 60);
    await showRecordingIndicator();
    expect(onlyCreated(bridge)).toMatchObject({ x: 1700, y: 60 });
  });
});

describe("the saved indicator position", () => {
  it("is saved and read back, used for a new indicator, and none when unreadable", async () => {
    expect(readSavedIndicatorPosition()).toBeNull();
    saveIndicatorPosition(640, 480);
    expect(readSavedIndicatorPosition()).toEqual({ x: 640, y: 480 });
    desktopHost();
    expect(await resolveIndicatorPosition()).toEqual({ x: 640, y: 480 });
    localStorage.setItem(INDICATOR_POSITION_KEY, '{"x":"640","y":480}');
    expect(readSavedIndicatorPosition()).toBeNull();
    expect(await resolveIndicatorPosition()).toEqual({ x: 1696, y: 56 });
  });

  it("ignores a storage that refuses writes", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    expect(() => saveIndicatorPosition(1, 2)).not.toThrow();
    expect(readSavedIndicatorPosition()).toBeNull();
  });
});

describe("raiseMainWindow", () => {
  it("shows, unminimises and focuses the main window", async () => {
    const { bridge } = desktopHost();
    bridge.handle("plugin:window|unminimize", () => {
      throw "not minimised";
    });
    await raiseMainWindow();
    expect(commandsIn(bridge)).toEqual([
      "plugin:window|show",
      "plugin:window|unminimize",
      "plugin:window|set_focus",
    ]);
    expect(bridge.argsOf("plugin:window|set_focus")).toEqual([{ label: "main" }]);
  });

  it("does nothing without a main window and logs a failure to show it", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { bridge } = desktopHost({ windows: [] });
    await raiseMainWindow();
    expect(commandsIn(bridge)).toEqual([]);
    desktopHost().bridge.handle("plugin:window|show", () => {
      throw "gone";
    });
    await raiseMainWindow();
    expect(warn).toHaveBeenCalledWith("[RecordingIndicator] failed to focus main window:", "gone");
  });
});
