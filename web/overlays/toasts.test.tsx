import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { i18n, i18nInit } from "../platform/i18n";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../platform/native/testing";
import AutoStopToast from "./AutoStopToast";
import InfoToast from "./InfoToast";
import MeetingToast from "./MeetingToast";

const NOW = Date.parse("2024-05-01T09:00:00.000Z");

/** The host as a toast window sees it: its own window, the main window, and the URL opener. */
function toastHost(label: string, { windows = ["main", label] } = {}): FakeBridge {
  const open = new Set(windows);
  const fine = () => null;
  return installFakeBridge({ label })
    .handle("plugin:window|get_all_windows", () => [...open])
    .handle("plugin:window|close", (args) => {
      open.delete((args as { label: string }).label);
    })
    .handle("plugin:window|show", fine)
    .handle("plugin:window|unminimize", fine)
    .handle("plugin:window|set_focus", fine)
    .handle("plugin:opener|open_url", fine);
}

function failWith(bridge: FakeBridge, cmd: string, error: string): void {
  bridge.handle(cmd, () => {
    throw error;
  });
}

/** The page's address, as its launcher opens it. */
function openAt(query: Record<string, string>): void {
  window.history.replaceState(null, "", `/index.html?${new URLSearchParams(query)}`);
}

async function pass(ms: number): Promise<void> {
  await act(() => vi.advanceTimersByTimeAsync(ms));
}

async function click(element: HTMLElement): Promise<void> {
  await act(async () => {
    fireEvent.click(element);
  });
}

/** What the page asked of the host, window and event commands only. */
function requests(bridge: FakeBridge): Array<[string, unknown]> {
  return bridge.calls
    .filter((call) => call.cmd !== "plugin:window|get_all_windows")
    .map((call) => [call.cmd, call.args]);
}

function progressWidth(): string {
  return (screen.getByTestId("toast-progress").firstElementChild as HTMLElement).style.width;
}

beforeAll(() => {
  i18nInit();
});

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
});

afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
  window.history.replaceState(null, "", "/");
});

describe("MeetingToast", () => {
  const label = "meeting-toast-evt-1";
  const reminder = {
    "velka-window": "meeting-toast",
    "eventId": "evt-1",
    "title": "Quarterly planning with the whole design and engineering team",
    "start": new Date(NOW + 90_000).toISOString(),
    "join": "https://meet.example.com/abc",
    "durationMs": "10000",
  };

  it("shows the meeting, counts down and closes itself after its duration", async () => {
    const bridge = toastHost(label);
    openAt({ ...reminder, start: new Date(NOW + 61_000).toISOString(), durationMs: "3000" });
    render(<MeetingToast />);
    expect(screen.getByText("Starts in 1 min")).toBeInTheDocument();
    const title = screen.getByText(reminder.title);
    expect(title).toHaveAttribute("title", reminder.title);
    expect(screen.getByRole("img", { name: "Velka" })).toHaveAttribute("src", "/logo.png");

    await pass(1500);
    expect(parseFloat(progressWidth())).toBeCloseTo(50, 0);
    expect(screen.getByText("Starts in about a minute")).toBeInTheDocument();
    await pass(1400);
    expect(bridge.argsOf("plugin:window|close")).toEqual([]);
    await pass(200);
    expect(progressWidth()).toBe("0%");
    expect(bridge.argsOf("plugin:window|close")).toEqual([{ label }]);
    expect(bridge.argsOf("plugin:event|emit")).toEqual([]);
  });

  it("updates its start label as time passes", async () => {
    toastHost(label);
    openAt({ ...reminder, start: new Date(NOW + 15_000).toISOString(), durationMs: "60000" });
    render(<MeetingToast />);
    expect(screen.getByText("Starts in about a minute")).toBeInTheDocument();
    await pass(6_000);
    expect(screen.getByText("Starting now")).toBeInTheDocument();
    await pass(40_000);
    expect(screen.getByText("In progress")).toBeInTheDocument();
  });

  it("without a title or start shows the defaults, and without join only one full-width button", () => {
    toastHost(label);
    openAt({ "velka-window": "meeting-toast" });
    render(<MeetingToast />);
    expect(screen.getByText("Upcoming meeting")).toBeInTheDocument();
    expect(screen.getByText("Starting soon")).toBeInTheDocument();
    const buttons = screen.getAllByRole("button");
    expect(
      buttons.map((button) => button.textContent || button.getAttribute("aria-label")),
    ).toEqual(["Dismiss", "Start note-taking"]);
  });

  it("brings the main window forward, starts the note once and closes", async () => {
    const bridge = toastHost(label);
    openAt(reminder);
    render(<MeetingToast />);
    const start = screen.getByRole("button", { name: "Start note-taking" });
    await click(start);
    await click(start);
    expect(requests(bridge)).toEqual([
      ["plugin:window|show", { label: "main" }],
      ["plugin:window|unminimize", { label: "main" }],
      ["plugin:window|set_focus", { label: "main" }],
      [
        "plugin:event|emit",
        { event: "velka:tray:quick-note", payload: { eventId: "evt-1", fromMeetingPopup: true } },
      ],
      ["plugin:window|close", { label }],
    ]);
  });

  it("starts the note even when there is no main window, and leaves out an empty event id", async () => {
    const bridge = toastHost(label, { windows: [label] });
    openAt({ ...reminder, eventId: "" });
    render(<MeetingToast />);
    await click(screen.getByRole("button", { name: "Start note-taking" }));
    expect(requests(bridge)).toEqual([
      [
        "plugin:event|emit",
        { event: "velka:tray:quick-note", payload: { fromMeetingPopup: true } },
      ],
      ["plugin:window|close", { label }],
    ]);
  });

  it("still starts the note when the main window cannot be brought forward", async () => {
    const bridge = toastHost(label);
    failWith(bridge, "plugin:window|show", "window `main` not found");
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    openAt(reminder);
    render(<MeetingToast />);
    await click(screen.getByRole("button", { name: "Start note-taking" }));
    expect(warn).toHaveBeenCalledWith(
      "[MeetingToast] Failed to bring the main window forward:",
      "window `main` not found",
    );
    expect(bridge.argsOf("plugin:event|emit")).toHaveLength(1);
    expect(bridge.argsOf("plugin:window|close")).toEqual([{ label }]);
  });

  it("ignores a failed unminimize and logs a failed emit, closing in any case", async () => {
    const bridge = toastHost(label);
    failWith(bridge, "plugin:window|unminimize", "not minimized");
    failWith(bridge, "plugin:event|emit", "denied");
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    openAt(reminder);
    render(<MeetingToast />);
    await click(screen.getByRole("button", { name: "Start note-taking" }));
    expect(bridge.argsOf("plugin:window|set_focus")).toEqual([{ label: "main" }]);
    expect(warn).not.toHaveBeenCalled();
    expect(error).toHaveBeenCalledWith("[MeetingToast] Failed to emit quick-note:", "denied");
    expect(bridge.argsOf("plugin:window|close")).toEqual([{ label }]);
  });

  it("opens the conference address and closes; a failed opening is logged", async () => {
    const bridge = toastHost(label);
    openAt(reminder);
    const { unmount } = render(<MeetingToast />);
    await click(screen.getByRole("button", { name: "Join meeting" }));
    expect(requests(bridge)).toEqual([
      ["plugin:opener|open_url", { url: "https://meet.example.com/abc" }],
      ["plugin:window|close", { label }],
    ]);
    unmount();

    const failing = toastHost(label);
    failWith(failing, "plugin:opener|open_url", "Not allowed to open url");
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    render(<MeetingToast />);
    await click(screen.getByRole("button", { name: "Join meeting" }));
    expect(error).toHaveBeenCalledWith(
      "[MeetingToast] Failed to open conference URL:",
      "Not allowed to open url",
    );
    expect(failing.argsOf("plugin:window|close")).toEqual([{ label }]);
  });

  it("dismisses without a word; a failed close is logged and can be tried again", async () => {
    const bridge = toastHost(label);
    failWith(bridge, "plugin:window|close", "the event loop has ended");
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    openAt(reminder);
    render(<MeetingToast />);
    const dismiss = screen.getByRole("button", { name: "Dismiss" });
    await click(dismiss);
    expect(error).toHaveBeenCalledWith("[MeetingToast] close failed:", "the event loop has ended");
    bridge.handle("plugin:window|close", () => null);
    await click(dismiss);
    expect(bridge.argsOf("plugin:window|close")).toHaveLength(2);
    expect(bridge.argsOf("plugin:event|emit")).toEqual([]);
  });
});

describe("AutoStopToast", () => {
  const label = "auto-stop-toast";

  it("without fireAt counts down from 10 s and closes at zero without sending anything", async () => {
    const bridge = toastHost(label);
    openAt({ "velka-window": "auto-stop-toast", "reason": "hang-up" });
    render(<AutoStopToast />);
    expect(screen.getByRole("alert")).toBeInTheDocument();
    expect(screen.getByText("Meeting ended")).toBeInTheDocument();
    expect(screen.getByText("Stopping in 10s")).toBeInTheDocument();
    expect(screen.getByText("Keep going if the call is still on.")).toBeInTheDocument();
    await pass(1_100);
    expect(screen.getByText("Stopping in 9s")).toBeInTheDocument();
    expect(parseFloat(progressWidth())).toBeCloseTo(89, 0);
    await pass(8_800);
    expect(bridge.argsOf("plugin:window|close")).toEqual([]);
    await pass(200);
    expect(bridge.argsOf("plugin:window|close")).toEqual([{ label }]);
    expect(bridge.argsOf("plugin:event|emit")).toEqual([]);
  });

  it.each([
    ["silence", "No audio detected"],
    ["mic-released", "Microphone released"],
    ["meeting-ended", "Meeting ended"],
    ["", "Meeting ended"],
    // Names every object inherits are no reasons either.
    ["constructor", "Meeting ended"],
    ["toString", "Meeting ended"],
    ["__proto__", "Meeting ended"],
    ["hasOwnProperty", "Meeting ended"],
  ])("the reason %j reads %j", (reason, text) => {
    toastHost(label);
    openAt({ "velka-window": "auto-stop-toast", reason });
    render(<AutoStopToast />);
    expect(screen.getByText(text)).toBeInTheDocument();
  });

  it("a page that loads late shows the true time left", () => {
    toastHost(label);
    openAt({ reason: "silence", fireAt: String(NOW + 3_200), durationMs: "10000" });
    render(<AutoStopToast />);
    expect(screen.getByText("Stopping in 4s")).toBeInTheDocument();
    expect(progressWidth()).toBe("32%");
  });

  it("a countdown shorter than the time left overfills the bar until the time left falls below it", async () => {
    toastHost(label);
    openAt({ reason: "silence", fireAt: String(NOW + 8_000), durationMs: "4000" });
    render(<AutoStopToast />);
    expect(progressWidth()).toBe("200%");
    await pass(5_000);
    expect(parseFloat(progressWidth())).toBeCloseTo(75, 0);
  });

  it("keeps recording once: a stop pressed right after is not sent", async () => {
    const bridge = toastHost(label);
    openAt({ reason: "mic-released", fireAt: String(NOW + 10_000) });
    render(<AutoStopToast />);
    await click(screen.getByText("Keep recording"));
    await click(screen.getByText("Stop now"));
    expect(requests(bridge)).toEqual([
      ["plugin:event|emit", { event: "velka:autostop:keep" }],
      ["plugin:window|close", { label }],
    ]);
  });

  it("the dismiss glyph keeps recording", async () => {
    const bridge = toastHost(label);
    openAt({ reason: "silence" });
    render(<AutoStopToast />);
    const glyph = screen.getAllByRole("button", { name: "Keep recording" })[0];
    expect(glyph).toHaveAttribute("title", "Keep recording");
    await click(glyph);
    expect(bridge.argsOf("plugin:event|emit")).toEqual([{ event: "velka:autostop:keep" }]);
  });

  it("stops now; a failed emit is logged and the page still closes", async () => {
    const bridge = toastHost(label);
    failWith(bridge, "plugin:event|emit", "denied");
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    openAt({ reason: "silence" });
    render(<AutoStopToast />);
    await click(screen.getByRole("button", { name: "Stop now" }));
    expect(bridge.argsOf("plugin:event|emit")).toEqual([{ event: "velka:autostop:stop-now" }]);
    expect(error).toHaveBeenCalledWith("[AutoStopToast] stop failed:", "denied");
    expect(bridge.argsOf("plugin:window|close")).toEqual([{ label }]);
  });
});

describe("InfoToast", () => {
  const label = "info-toast";

  it.each([
    ["500", 1_500],
    ["", 4_000],
    ["6000", 6_000],
  ])("durationMs %j stays %d ms", async (durationMs, stays) => {
    const bridge = toastHost(label);
    openAt({ title: "Recording started", body: "Meeting detected", durationMs });
    render(<InfoToast />);
    await pass(stays - 1);
    expect(bridge.argsOf("plugin:window|close")).toEqual([]);
    await pass(1);
    expect(bridge.argsOf("plugin:window|close")).toEqual([{ label }]);
  });

  it("shows the heading and its line as a status; the dismiss glyph closes it sooner", async () => {
    const bridge = toastHost(label);
    openAt({ title: "Recording stopped", body: "Microphone released" });
    render(<InfoToast />);
    expect(screen.getByRole("status")).toHaveTextContent("Recording stoppedMicrophone released");
    await click(screen.getByRole("button", { name: "Dismiss" }));
    expect(bridge.argsOf("plugin:window|close")).toEqual([{ label }]);
    expect(bridge.argsOf("plugin:event|emit")).toEqual([]);
  });

  it("without a body shows only the heading; without a title the heading is Velka", () => {
    toastHost(label);
    openAt({});
    render(<InfoToast />);
    expect(screen.getByRole("status")).toHaveTextContent(/^Velka$/);
  });

  it("translates the heading and the line it is given", async () => {
    toastHost(label);
    await act(() => i18n.changeLanguage("ja"));
    try {
      openAt({ title: "Dismiss", body: "Not a key at all" });
      render(<InfoToast />);
      expect(screen.getByRole("status")).toHaveTextContent("閉じるNot a key at all");
    } finally {
      await act(() => i18n.changeLanguage("en"));
    }
  });
});
