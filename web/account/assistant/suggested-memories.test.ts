import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { memoryApi } from "../../notes/memory/memory-api";
import { removeFakeBridge } from "../../platform/native/testing";
import { candidate, installActivityDouble, type ActivityDouble } from "./activity-test-support";
import {
  approveCandidate,
  deriveAppUsageFacts,
  rejectCandidate,
  appUsageFact,
} from "./suggested-memories";

vi.mock("../../notes/memory/memory-api", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../../notes/memory/memory-api")>();
  return { ...actual, memoryApi: { ...actual.memoryApi, remember: vi.fn() } };
});

const remember = vi.mocked(memoryApi.remember);
const HOUR = 3_600_000;
let native: ActivityDouble;

beforeEach(() => {
  native = installActivityDouble();
});
afterEach(removeFakeBridge);

const stored = () =>
  native.candidates.map(({ text, dedupeKey, status }) => [text, dedupeKey, status]);

describe("appUsageFact", () => {
  it.each([
    ["Gmail", "The user uses email heavily for work."],
    ["Amazon Mail", "The user sells on Amazon (uses Amazon Seller Central)."],
    ["Visual Studio Code", "The user writes software (uses Visual Studio Code)."],
    ["FIGMA", "The user does design work (uses FIGMA)."],
    ["Xero Books", "The user manages business accounting."],
    ["Safari", null],
  ])("%s gives %s", (app, fact) => {
    expect(appUsageFact(app)).toBe(fact);
  });
});

describe("deriveAppUsageFacts", () => {
  it("needs 30 minutes of use: 29:59 yields nothing, 30:00 a suggestion", async () => {
    native.usage = [
      ["Sketch", 1_800_000],
      ["Figma", 1_799_999],
    ];
    await expect(deriveAppUsageFacts()).resolves.toBe(1);
    expect(native.argsOf("activity_app_usage")).toEqual([{ hours: 24 }]);
    expect(stored()).toEqual([
      ["The user does design work (uses Sketch).", "app:sketch", "pending"],
    ]);
  });

  it("gives Gmail only the e-mail fact, and one key to ' Xcode ' and 'xcode'", async () => {
    native.usage = [
      [" Xcode ", 9 * HOUR],
      ["Gmail", 5 * HOUR],
      ["xcode", 2 * HOUR],
    ];
    await expect(deriveAppUsageFacts(48)).resolves.toBe(2);
    expect(native.argsOf("activity_app_usage")).toEqual([{ hours: 48 }]);
    expect(stored()).toEqual([
      ["The user writes software (uses  Xcode ).", "app:xcode", "pending"],
      ["The user uses email heavily for work.", "app:gmail", "pending"],
    ]);
    expect(native.argsOf("activity_add_candidate")).toHaveLength(3);
  });

  it("adds nothing on a second run, and never brings a rejected fact back", async () => {
    native.usage = [
      ["Shopify", HOUR],
      ["QuickBooks", HOUR],
    ];
    await expect(deriveAppUsageFacts()).resolves.toBe(2);
    await rejectCandidate(native.candidates[0]);
    await expect(deriveAppUsageFacts()).resolves.toBe(0);
    expect(stored()).toEqual([
      ["The user runs a Shopify store.", "app:shopify", "rejected"],
      ["The user manages business accounting.", "app:quickbooks", "pending"],
    ]);
  });

  it("ends the walk at the first failing command and keeps what it added", async () => {
    native.usage = [
      ["Shopify", HOUR],
      ["Figma", HOUR],
      ["Xero", HOUR],
    ];
    native.fail("activity_add_candidate", "activity store not initialized", (args) =>
      String(args.dedupeKey).includes("figma"),
    );
    await expect(deriveAppUsageFacts()).rejects.toBe("activity store not initialized");
    expect(native.argsOf("activity_add_candidate")).toHaveLength(2);
    expect(stored()).toEqual([["The user runs a Shopify store.", "app:shopify", "pending"]]);
  });

  it("fails when the usage cannot be read", async () => {
    native.fail("activity_app_usage", "activity store not initialized");
    await expect(deriveAppUsageFacts()).rejects.toBe("activity store not initialized");
  });
});

describe("approving and rejecting", () => {
  const statuses = () => native.argsOf("activity_set_candidate_status");

  beforeEach(() => {
    native.candidates = [candidate(4, "The user runs a Shopify store.")];
  });

  it("marks the candidate approved, copies it into the memory, then marks it synced", async () => {
    remember.mockResolvedValue({});
    await approveCandidate(native.candidates[0]);
    expect(remember).toHaveBeenCalledWith(
      "The user runs a Shopify store.",
      "desktop-activity",
      "k4",
    );
    expect(statuses()).toEqual([
      { id: 4, status: "approved" },
      { id: 4, status: "synced" },
    ]);
  });

  it("puts the candidate back to pending and fails with the memory call's text", async () => {
    remember.mockRejectedValue(new Error("Memory is busy"));
    const failure = await approveCandidate(native.candidates[0]).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe("Memory is busy");
    expect(native.candidates[0].status).toBe("pending");
  });

  it("passes a failed status change on as it came, before any memory call", async () => {
    native.fail("activity_set_candidate_status", "activity store not initialized");
    await expect(approveCandidate(native.candidates[0])).rejects.toBe(
      "activity store not initialized",
    );
    expect(remember).not.toHaveBeenCalled();
  });

  it("rejects a candidate", async () => {
    await rejectCandidate(native.candidates[0]);
    expect(statuses()).toEqual([{ id: 4, status: "rejected" }]);
  });
});
