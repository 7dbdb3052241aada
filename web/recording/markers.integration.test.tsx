// Highlight summaries against the hosted-service stand-in, whose "summarize-highlight" function
// each test scripts: a summary labels the highlight, an empty one falls back to "Highlight", and
// an answer held past 8 s gives up with "Highlight" and the state "error".
import { act, renderHook } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Standin } from "../../tools/service-standin";
import { PASSWORD, startPageStandin, stopPageStandin } from "../platform/service/page-standin";
import type { SpokenContext } from "./markers";

type Markers = typeof import("./markers");

const FUNCTION_PATH = "/functions/v1/summarize-highlight";
const SPOKEN: SpokenContext = {
  finals: ["one", "two", "three", "four", "five", "six"].map((text) => ({ text })),
  partial: "  and the budget  ",
};

let standin: Standin;
let markers: Markers;

const summaryCalls = () =>
  standin.control.requests().filter((request) => request.path === FUNCTION_PATH);

beforeAll(async () => {
  standin = await startPageStandin();
  markers = await import("./markers");
  const { serviceClient } = await import("../platform/service");
  standin.control.addUser({ email: "ada@example.com", password: PASSWORD });
  const { error } = await serviceClient.auth.signInWithPassword({
    email: "ada@example.com",
    password: PASSWORD,
  });
  if (error) throw error;
}, 60_000);

afterAll(() => stopPageStandin(standin));

beforeEach(() => {
  standin.control.clearRequests();
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});

afterEach(() => {
  standin.control.releaseHeld();
  vi.restoreAllMocks();
});

/** A highlight made at second 42 while `SPOKEN` was being said; answers the hook's result. */
function tagWithContext() {
  const elapsed = { current: 42 };
  const context = { current: SPOKEN };
  const { result } = renderHook(() => markers.useTakeMarkers(elapsed, context));
  act(() => result.current.addTag());
  expect(result.current.localMarkers).toEqual([
    expect.objectContaining({
      timestampSec: 42,
      label: null,
      summary: null,
      summaryState: "pending",
      context: "two three four five six and the budget",
    }),
  ]);
  return result;
}

describe("highlight summaries", () => {
  it.each([
    ["a summary labels the highlight", { summary: "Budget agreed" }, "Budget agreed"],
    ["an empty summary falls back", { summary: "" }, "Highlight"],
    ["an answer without a summary falls back", {}, "Highlight"],
  ])("%s", async (_, body, label) => {
    standin.control.scriptFunction("summarize-highlight", { body, times: 1 });
    const result = tagWithContext();
    await vi.waitFor(() =>
      expect(result.current.localMarkers[0]).toMatchObject({
        label,
        summary: label,
        summaryState: "done",
      }),
    );
    expect(summaryCalls().map((call) => call.body)).toEqual([
      { context: "two three four five six and the budget" },
    ]);
  });

  it("gives up on a summary not answered within 8 s", async () => {
    standin.control.scriptFunction("summarize-highlight", {
      body: { summary: "x" },
      hold: true,
      times: 1,
    });
    const started = Date.now();
    const result = tagWithContext();
    await vi.waitFor(() => expect(summaryCalls()).toHaveLength(1));
    await vi.waitFor(
      () =>
        expect(result.current.localMarkers[0]).toMatchObject({
          label: "Highlight",
          summary: "Highlight",
          summaryState: "error",
        }),
      { timeout: 12_000, interval: 100 },
    );
    expect(Date.now() - started).toBeGreaterThanOrEqual(markers.SUMMARY_TIMEOUT_MS - 50);
    expect(console.warn).toHaveBeenCalledWith(
      expect.stringMatching(/^\[highlight-summary\] failed after \d+ms: /),
    );
  }, 20_000);

  it("answers a service error with Highlight and the error", async () => {
    standin.control.scriptFunction("summarize-highlight", {
      status: 500,
      body: { error: "model down" },
      times: 1,
    });
    const answer = await markers.summarizeHighlight(" budget ");
    expect(answer.summary).toBe("Highlight");
    expect(answer.error).not.toBeNull();
  });

  it("sends no request for a context of spaces", async () => {
    expect(await markers.summarizeHighlight("   ")).toEqual({ summary: "Highlight", error: null });
    expect(summaryCalls()).toEqual([]);
  });
});
