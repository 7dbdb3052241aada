import { act, fireEvent, renderHook, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ToastProvider, useToast, type ToastActions } from "./ToastProvider";

let actions: ToastActions;

function card() {
  return screen.queryByRole("status");
}

beforeEach(() => {
  vi.useFakeTimers();
  actions = renderHook(() => useToast(), { wrapper: ToastProvider }).result.current;
});

afterEach(() => {
  vi.useRealTimers();
});

function step(ms: number) {
  act(() => {
    vi.advanceTimersByTime(ms);
  });
}

describe("ToastProvider", () => {
  it("enters on the next frame and leaves 2400 ms later, 250 ms after hiding", () => {
    act(() => actions.success("Saved"));
    expect(card()).toHaveAttribute("data-visible", "false");
    step(16);
    expect(card()).toHaveAttribute("data-visible", "true");
    expect(card()).toHaveTextContent("Saved");
    step(2400 - 16);
    expect(card()).toHaveAttribute("data-visible", "false");
    step(249);
    expect(card()).not.toBeNull();
    step(1);
    expect(card()).toBeNull();
  });

  it("keeps only the last of quick successive toasts, timed from the last call", () => {
    act(() => actions.success("one"));
    step(300);
    act(() => actions.success("two"));
    step(300);
    act(() => actions.success("three"));
    expect(screen.getAllByRole("status")).toHaveLength(1);
    expect(card()).toHaveTextContent("three");
    step(2399);
    expect(card()).toHaveAttribute("data-visible", "true");
    step(1);
    expect(card()).toHaveAttribute("data-visible", "false");
  });

  it("replaces a fully visible toast in place, but lets one enter after a toast that is leaving", () => {
    act(() => actions.info("first"));
    step(16);
    act(() => actions.info("second"));
    expect(card()).toHaveAttribute("data-visible", "true");
    act(() => {
      fireEvent.click(card()!);
    });
    act(() => actions.info("third"));
    expect(card()).toHaveAttribute("data-visible", "false");
    step(16);
    expect(card()).toHaveAttribute("data-visible", "true");
    expect(card()).toHaveTextContent("third");
  });

  it.each([
    ["error", () => actions.error("Failed"), 3200],
    ["a given duration", () => actions.show("Long", "info", 5000), 5000],
  ])("%s stays its time", (_name, showIt, duration) => {
    act(showIt);
    step(duration - 1);
    expect(card()).toHaveAttribute("data-visible", "true");
    step(1);
    expect(card()).toHaveAttribute("data-visible", "false");
  });

  it("leaves the screen 250 ms after a click", () => {
    act(() => actions.success("Click me"));
    step(16);
    act(() => {
      fireEvent.click(card()!);
    });
    step(249);
    expect(card()).not.toBeNull();
    step(1);
    expect(card()).toBeNull();
  });
});

describe("useToast outside a provider", () => {
  it("answers actions that do nothing", () => {
    const { result } = renderHook(() => useToast());
    expect(() => result.current.error("nothing")).not.toThrow();
  });
});
