// The typewriter's pacing with a fake frame clock.
import { act, render, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import {
  StreamingMarkdown,
  typewriterStep,
  useTypewriterText,
  type FrameClock,
} from "./typewriter";

/** Frames run by the test, 1000/60 ms apart unless told otherwise. */
function fakeClock() {
  let now = 0;
  let next = 1;
  const pending = new Map<number, () => void>();
  const clock: FrameClock = {
    now: () => now,
    request: (callback) => {
      pending.set(next, callback);
      return next++;
    },
    cancel: (handle) => void pending.delete(handle),
  };
  const frame = (ms = 1000 / 60) => {
    now += ms;
    const callbacks = [...pending.values()];
    pending.clear();
    act(() => callbacks.forEach((callback) => callback()));
  };
  return { clock, frame, pending: () => pending.size };
}

describe("typewriterStep", () => {
  it.each([
    [500, 1000 / 60, 10],
    [87, 1000, 600],
    [10, 1000, 140],
    [1, 1, 1],
  ])("%i waiting over %f ms reveal %i", (waiting, elapsed, step) => {
    expect(typewriterStep(waiting, elapsed)).toBe(step);
  });
});

describe("useTypewriterText", () => {
  it("reveals 500 waiting characters about 10 a frame, slowing as the rest shrinks", () => {
    const { clock, frame } = fakeClock();
    const text = "x".repeat(500);
    const { result } = renderHook(() => useTypewriterText(text, true, clock));
    expect(result.current).toBe("");
    const lengths: number[] = [];
    for (let index = 0; index < 200 && result.current.length < 500; index++) {
      frame();
      lengths.push(result.current.length);
    }
    expect(lengths[0]).toBe(10);
    const steps = lengths.map((length, index) => length - (lengths[index - 1] ?? 0));
    expect(steps.every((step) => step >= 1)).toBe(true);
    expect(steps.at(-1)!).toBeLessThan(steps[0]);
    expect(result.current).toBe(text);
  });

  it("paces 10 waiting characters at 140 per second", () => {
    const { clock, frame } = fakeClock();
    const { result } = renderHook(() => useTypewriterText("0123456789", true, clock));
    frame(50);
    expect(result.current).toBe("0123456");
  });

  it("shows the whole text at once when the answer completes, and a text not streaming whole", () => {
    const { clock, frame, pending } = fakeClock();
    const { result, rerender } = renderHook(
      ({ text, streaming }) => useTypewriterText(text, streaming, clock),
      { initialProps: { text: "x".repeat(300), streaming: true } },
    );
    frame();
    expect(result.current.length).toBeLessThan(300);
    rerender({ text: "x".repeat(320), streaming: false });
    expect(result.current).toHaveLength(320);
    expect(pending()).toBe(0);
  });

  it("starts over when streaming begins again with a shorter text", () => {
    const { clock, frame } = fakeClock();
    const { result, rerender } = renderHook(
      ({ text, streaming }) => useTypewriterText(text, streaming, clock),
      { initialProps: { text: "abcdefgh", streaming: false } },
    );
    rerender({ text: "abc", streaming: true });
    frame(1);
    expect(result.current).toBe("a");
  });
});

describe("StreamingMarkdown", () => {
  it("shows a cursor only while streaming", () => {
    const { clock } = fakeClock();
    const { container, rerender } = render(
      <StreamingMarkdown content="**done**" isStreaming clock={clock} />,
    );
    expect(container.querySelector("[data-streaming]")).not.toBeNull();
    rerender(<StreamingMarkdown content="**done**" isStreaming={false} clock={clock} />);
    expect(container.querySelector("[data-streaming]")).toBeNull();
    expect(container.querySelector("strong")?.textContent).toBe("done");
  });
});
