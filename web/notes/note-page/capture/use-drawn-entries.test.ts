import { describe, expect, it } from "vitest";
import { BATCH_BUDGET_MS, MAX_BATCH, MIN_BATCH, nextBatchSize } from "./use-drawn-entries";

describe("nextBatchSize", () => {
  it.each([
    [
      "fits the budget at the last batch's cost per entry",
      50,
      24,
      Math.floor(BATCH_BUDGET_MS / 0.48),
    ],
    ["shrinks after a batch over the budget", 200, 60, Math.floor(BATCH_BUDGET_MS / 0.3)],
    ["keeps a floor when entries are dear", 20, 400, MIN_BATCH],
    ["keeps a ceiling when entries are cheap", 100, 0.5, MAX_BATCH],
    ["takes the ceiling when the batch was too fast to measure", 50, 0, MAX_BATCH],
  ])("%s", (_case, lastSize, lastMs, expected) => {
    expect(nextBatchSize(lastSize, lastMs)).toBe(expected);
  });
});
