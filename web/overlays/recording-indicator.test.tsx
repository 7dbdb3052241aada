import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { i18nInit } from "../platform/i18n";
import { installDragRegions, WINDOW_MOVED_EVENT } from "../platform/native";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../platform/native/testing";
import { INDICATOR_POSITION_KEY } from "../platform/windows/indicator-position";
import type { IndicatorState } from "../platform/windows/overlay-events";
import RecordingIndicator from "./RecordingIndicator";

const LABEL = "recording-indicator";

/** The indicator's window as its page sees it; `moveTo` moves it as the user would. */
function indicatorHost({ scaleFactor = 1 } = {}) {
  let position = { x: 0, y: 0 };
  const bridge = installFakeBridge({ label: LABEL })
    .handle("plugin:window|set_size", () => null)
    .handle("plugin:window|start_dragging", () => null)
    .handle("plugin:window|scale_factor", () => scaleFactor)
    .handle("plugin:window|outer_position", () => position);
  const moveTo = (x: number, y: number) => {
    position = { x, y };
    bridge.emit(WINDOW_MOVED_EVENT, position);
  };
  return { bridge, moveTo };
}

async function mount(): Promise<ReturnType<typeof render>> {
  const view = render(<RecordingIndicator />);
  // Lets the listening to the main window's state complete.
  await act(() => vi.advanceTimersByTimeAsync(0));
  return view;
}

async function pass(ms: number): Promise<void> {
  await act(() => vi.advanceTimersByTimeAsync(ms));
}

async function push(bridge: FakeBridge, state: IndicatorState | null): Promise<void> {
  await act(async () => bridge.emit("velka:indicator:state", state));
}

function time(): string {
  return document.querySelector(".velka-ind-time")!.textContent!;
}

function sizes(bridge: FakeBridge): unknown[] {
  return bridge.argsOf("plugin:window|set_size").map((args) => (args as { value: unknown }).value);
}

beforeAll(() => {
  i18nInit();
});

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
});

describe("RecordingIndicator", () => {
  it("counts from its own mount until the first state arrives", async () => {
    indicatorHost();
    await mount();
    expect(time()).toBe("00:00");
    expect(screen.getByRole("button", { name: "Pause" })).toBeInTheDocument();
    expect(screen.getByTestId("indicator-dot")).not.toHaveClass("velka-ind-dot--paused");
    await pass(2_900);
    expect(time()).toBe("00:02");
  });

  it("shows the pushed time and advances it locally between pushes", async () => {
    const { bridge } = indicatorHost();
    await mount();
    await pass(5_000);
    await push(bridge, { phase: "recording", elapsed: 75, meetingTitle: null });
    expect(time()).toBe("01:15");
    await pass(1_000);
    expect(time()).toBe("01:16");
    await push(bridge, { phase: "recording", elapsed: 3599 });
    expect(time()).toBe("59:59");
    await pass(1_000);
    expect(time()).toBe("1:00:00");
  });

  it("a paused state stops the clock; the next recording state restarts it from its value", async () => {
    const { bridge } = indicatorHost();
    await mount();
    await push(bridge, { phase: "paused", elapsed: 80, meetingTitle: null });
    expect(time()).toBe("01:20");
    expect(screen.getByText("Paused")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Resume" })).toBeInTheDocument();
    expect(screen.getByTestId("indicator-dot")).toHaveClass("velka-ind-dot--paused");
    await pass(5_000);
    expect(time()).toBe("01:20");

    await push(bridge, { phase: "recording", elapsed: 81, meetingTitle: null });
    expect(screen.queryByText("Paused")).not.toBeInTheDocument();
    await pass(1_000);
    expect(time()).toBe("01:22");
  });

  it("ignores a state without payload", async () => {
    const { bridge } = indicatorHost();
    await mount();
    await push(bridge, { phase: "paused", elapsed: 42, meetingTitle: "Standup" });
    await push(bridge, null);
    expect(time()).toBe("00:42");
    expect(screen.getByText("Standup")).toBeInTheDocument();
  });

  it("widens for a meeting title and narrows again; a title of blanks counts as none", async () => {
    const { bridge } = indicatorHost();
    await mount();
    expect(sizes(bridge)).toEqual([{ width: 200, height: 44 }]);

    const title = "Design review with a very long name that will not fit";
    await push(bridge, { phase: "recording", elapsed: 1, meetingTitle: title });
    expect(screen.getByText(title)).toHaveAttribute("title", title);
    expect(document.querySelector(".velka-ind-divider")).not.toBeNull();
    await push(bridge, { phase: "recording", elapsed: 2, meetingTitle: "   " });
    expect(document.querySelector(".velka-ind-divider")).toBeNull();
    expect(screen.queryByText(title)).not.toBeInTheDocument();
    await push(bridge, { phase: "recording", elapsed: 3 });
    expect(sizes(bridge)).toEqual([
      { width: 200, height: 44 },
      { width: 320, height: 44 },
      { width: 200, height: 44 },
    ]);
  });

  it("keeps working when the window cannot be resized", async () => {
    const { bridge } = indicatorHost();
    bridge.handle("plugin:window|set_size", () => {
      throw "window `recording-indicator` not found";
    });
    await mount();
    await push(bridge, { phase: "recording", elapsed: 9, meetingTitle: "Sync" });
    expect(time()).toBe("00:09");
  });

  it.each([
    ["Pause", "velka:indicator:toggle-pause"],
    ["Stop recording", "velka:indicator:stop"],
    ["Open Velka", "velka:indicator:open"],
  ])("%s sends %s and changes nothing by itself", async (name, event) => {
    const { bridge } = indicatorHost();
    await mount();
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name }));
    });
    expect(bridge.argsOf("plugin:event|emit")).toEqual([{ event }]);
    expect(screen.getByRole("button", { name: "Pause" })).toBeInTheDocument();
  });

  it("Resume sends the same toggle while paused", async () => {
    const { bridge } = indicatorHost();
    await mount();
    await push(bridge, { phase: "paused", elapsed: 5 });
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Resume" }));
    });
    expect(bridge.argsOf("plugin:event|emit")).toEqual([{ event: "velka:indicator:toggle-pause" }]);
  });

  it("a drag from the time text moves the window; a press on a button does not", async () => {
    const { bridge } = indicatorHost();
    const removeDragRegions = installDragRegions();
    try {
      await mount();
      expect(screen.getByTitle("Velka is taking notes — drag to move")).toHaveClass(
        "velka-ind-card",
        "velka-ind-drag",
      );
      fireEvent.mouseDown(document.querySelector(".velka-ind-time")!, { button: 0 });
      fireEvent.mouseDown(screen.getByRole("button", { name: "Stop recording" }), { button: 0 });
      await pass(0);
      expect(bridge.argsOf("plugin:window|start_dragging")).toEqual([{ label: LABEL }]);
    } finally {
      removeDragRegions();
    }
  });

  it("stores its place once, 200 ms after the last of many small moves, in logical pixels", async () => {
    const { bridge, moveTo } = indicatorHost({ scaleFactor: 1.5 });
    await mount();
    for (let step = 1; step <= 10; step++) {
      moveTo(280 + step * 2, 440 + step);
      await pass(50);
    }
    await pass(149);
    expect(localStorage.getItem(INDICATOR_POSITION_KEY)).toBeNull();
    await pass(1);
    expect(JSON.parse(localStorage.getItem(INDICATOR_POSITION_KEY)!)).toEqual({ x: 200, y: 300 });
    expect(bridge.argsOf("plugin:window|outer_position")).toHaveLength(1);
  });

  it("keeps the stored place when the position cannot be read", async () => {
    localStorage.setItem(INDICATOR_POSITION_KEY, '{"x":10,"y":20}');
    const { bridge, moveTo } = indicatorHost();
    bridge.handle("plugin:window|outer_position", () => {
      throw "no window";
    });
    await mount();
    moveTo(500, 500);
    await pass(300);
    expect(localStorage.getItem(INDICATOR_POSITION_KEY)).toBe('{"x":10,"y":20}');
  });

  it("stops listening and drops a pending store when it unmounts", async () => {
    const { bridge, moveTo } = indicatorHost();
    const { unmount } = await mount();
    expect(bridge.listenerCount(WINDOW_MOVED_EVENT)).toBe(1);
    expect(bridge.listenerCount("velka:indicator:state")).toBe(1);
    moveTo(100, 100);
    unmount();
    await pass(500);
    expect(localStorage.getItem(INDICATOR_POSITION_KEY)).toBeNull();
    expect(bridge.listenerCount(WINDOW_MOVED_EVENT)).toBe(0);
    expect(bridge.listenerCount("velka:indicator:state")).toBe(0);
  });

  it("undoes a listening that completes after the page has gone", async () => {
    const { bridge } = indicatorHost();
    const { unmount } = render(<RecordingIndicator />);
    unmount();
    await pass(0);
    expect(bridge.listenerCount("velka:indicator:state")).toBe(0);
    expect(bridge.listenerCount(WINDOW_MOVED_EVENT)).toBe(0);
  });
});
