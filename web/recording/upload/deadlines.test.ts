import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  patchNoProgressMs,
  pause,
  RequestInterrupted,
  RequestStalled,
  withDeadline,
} from "./deadlines";
import { fetchWithRetry } from "./fetch-with-retry";
import { watchNetworkReturn } from "./network-return";

const MIB = 1024 * 1024;

/** An attempt that never answers until its signal aborts; then it rejects as fetch does. */
const unanswered = (signal: AbortSignal) =>
  new Promise<never>((_resolve, reject) =>
    signal.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError"))),
  );

/** The outcome of `promise` once it has settled, without an unhandled rejection meanwhile. */
function outcome<T>(promise: Promise<T>) {
  const result: { value?: T; error?: unknown; settled: boolean } = { settled: false };
  promise.then(
    (value) => Object.assign(result, { value, settled: true }),
    (error: unknown) => Object.assign(result, { error, settled: true }),
  );
  return result;
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("patchNoProgressMs", () => {
  it.each([
    [6 * MIB, 60_000],
    [3 * MIB, 30_000],
    [1.5 * MIB, 15_000],
    [MIB, 15_000],
    [1, 15_000],
  ])("a PATCH of %i bytes may go %i ms without an answer", (length, limit) => {
    expect(patchNoProgressMs(length)).toBe(limit);
  });
});

describe("withDeadline", () => {
  it("answers what the attempt answers within the deadline", async () => {
    const result = outcome(
      withDeadline("TUS HEAD", 1000, () => new Promise((resolve) => setTimeout(resolve, 999, 7))),
    );
    await vi.advanceTimersByTimeAsync(999);
    expect(result).toEqual({ value: 7, settled: true });
  });

  it("aborts the attempt at the deadline, not a millisecond before", async () => {
    const result = outcome(withDeadline("TUS HEAD", 30_000, unanswered));
    await vi.advanceTimersByTimeAsync(29_999);
    expect(result.settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(result.error).toBeInstanceOf(RequestStalled);
    expect((result.error as Error).message).toBe(
      "Upload stalled: TUS HEAD got no answer within 30 s",
    );
  });

  it("counts an attempt that answers after its abort as stalled", async () => {
    // The function client answers an aborted call with an error value instead of rejecting.
    const answered = (signal: AbortSignal) =>
      new Promise((resolve) => signal.addEventListener("abort", () => resolve({ error: "x" })));
    const result = outcome(withDeadline("create-note-from-upload", 5_000, answered));
    await vi.advanceTimersByTimeAsync(5_000);
    expect(result.error).toBeInstanceOf(RequestStalled);
  });

  it("ends the attempt at once when interrupted, with the interruption", async () => {
    const interrupt = new AbortController();
    const result = outcome(withDeadline("TUS PATCH", 60_000, unanswered, interrupt.signal));
    interrupt.abort(new RequestInterrupted("online"));
    await vi.advanceTimersByTimeAsync(0);
    expect(result.error).toEqual(new RequestInterrupted("online"));
    expect(vi.getTimerCount()).toBe(0);
  });

  it("passes an attempt's own failure on", async () => {
    const failure = new TypeError("fetch failed");
    const result = outcome(withDeadline("TUS HEAD", 1000, () => Promise.reject(failure)));
    await vi.advanceTimersByTimeAsync(0);
    expect(result.error).toBe(failure);
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("pause", () => {
  it("waits its time, or ends early with the interruption", async () => {
    const interrupt = new AbortController();
    const full = outcome(pause(500));
    const cut = outcome(pause(4000, interrupt.signal));
    await vi.advanceTimersByTimeAsync(500);
    expect(full).toEqual({ value: undefined, settled: true });
    expect(cut.settled).toBe(false);
    interrupt.abort(new RequestInterrupted("wake"));
    await vi.advanceTimersByTimeAsync(0);
    expect(cut.error).toEqual(new RequestInterrupted("wake"));
  });
});

describe("fetchWithRetry's deadline", () => {
  beforeEach(() => {
    vi.spyOn(globalThis, "fetch").mockImplementation((_url, init) => unanswered(init!.signal!));
  });

  it("counts an overrun as a dropped connection: four attempts, the table's waits", async () => {
    const result = outcome(
      fetchWithRetry("http://storage/x", {}, "TUS HEAD", { deadlineMs: 2000 }),
    );
    for (const wait of [500, 1500, 4000]) await vi.advanceTimersByTimeAsync(2000 + wait);
    expect(result.settled).toBe(false);
    await vi.advanceTimersByTimeAsync(2000);
    expect(fetch).toHaveBeenCalledTimes(4);
    expect((result.error as Error).message).toBe(
      "Upload stalled: TUS HEAD got no answer within 2 s",
    );
  });

  it("ends the call at the first overrun when told", async () => {
    const result = outcome(
      fetchWithRetry("http://storage/x", {}, "TUS PATCH", {
        deadlineMs: 60_000,
        overrunEndsCall: true,
      }),
    );
    await vi.advanceTimersByTimeAsync(60_000);
    expect(fetch).toHaveBeenCalledTimes(1);
    expect(result.error).toBeInstanceOf(RequestStalled);
  });

  it("ends the call when interrupted during the wait between attempts", async () => {
    vi.mocked(fetch).mockRejectedValue(new TypeError("fetch failed"));
    const interrupt = new AbortController();
    const result = outcome(
      fetchWithRetry("http://storage/x", {}, "TUS PATCH", {
        deadlineMs: 60_000,
        interrupt: interrupt.signal,
      }),
    );
    await vi.advanceTimersByTimeAsync(100);
    interrupt.abort(new RequestInterrupted("online"));
    await vi.advanceTimersByTimeAsync(0);
    expect(result.error).toEqual(new RequestInterrupted("online"));
    expect(fetch).toHaveBeenCalledTimes(1);
  });
});

describe("watchNetworkReturn", () => {
  it.each([
    ["the browser goes online", () => window.dispatchEvent(new Event("online")), ["online"]],
    [
      "a clock check comes more than 30 s late",
      async () => {
        vi.setSystemTime(Date.now() + 30_001);
        await vi.advanceTimersByTimeAsync(5_000);
      },
      ["wake"],
    ],
    [
      "a clock check comes 30 s late",
      async () => {
        vi.setSystemTime(Date.now() + 30_000);
        await vi.advanceTimersByTimeAsync(5_000);
      },
      [],
    ],
    ["checks come on time for ten minutes", () => vi.advanceTimersByTimeAsync(600_000), []],
  ])("when %s it reports %j", async (_, happen, reported) => {
    const heard: string[] = [];
    const stop = watchNetworkReturn((why) => heard.push(why));
    await happen();
    expect(heard).toEqual(reported);
    stop();
  });

  it("reports nothing once stopped", async () => {
    const heard: string[] = [];
    watchNetworkReturn((why) => heard.push(why))();
    window.dispatchEvent(new Event("online"));
    vi.setSystemTime(Date.now() + 600_000);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(heard).toEqual([]);
    expect(vi.getTimerCount()).toBe(0);
  });
});
