import { afterEach, beforeEach, describe, expect, it } from "vitest";
import {
  installFakeBridge,
  removeFakeBridge,
  type FakeBridge,
} from "../../platform/native/testing";
import { activityApi } from "./activity-api";
import { sentCalls } from "./activity-test-support";
import { HUD_HOTKEY_PRESETS } from "./hotkey-presets";

let bridge: FakeBridge;

beforeEach(() => {
  bridge = installFakeBridge();
});
afterEach(removeFakeBridge);

const [binding] = HUD_HOTKEY_PRESETS;

describe("activityApi", () => {
  it.each([
    ["fetchActivityStatus", () => activityApi.fetchActivityStatus(), "activity_status", {}],
    [
      "setActivityEnabled",
      () => activityApi.setActivityEnabled(true, false, true),
      "activity_set_enabled",
      { enabled: true, captureText: false, brimwatchEnabled: true },
    ],
    [
      "setDictationEnabled",
      () => activityApi.setDictationEnabled(false),
      "activity_set_dictation_enabled",
      { enabled: false },
    ],
    [
      "requestAccessibility",
      () => activityApi.requestAccessibility(),
      "activity_request_accessibility",
      {},
    ],
    ["fetchHotkeyStatus", () => activityApi.fetchHotkeyStatus(), "activity_hotkey_status", {}],
    [
      "setHotkeys",
      () => activityApi.setHotkeys([binding], [], [binding]),
      "activity_set_hotkeys",
      { hud: [binding], dictation: [], field: [binding] },
    ],
    [
      "recordHotkey",
      () => activityApi.recordHotkey("off"),
      "activity_hotkey_record",
      { slot: "off" },
    ],
    [
      "searchActivity, default limit",
      () => activityApi.searchActivity("invoice"),
      "activity_search",
      { query: "invoice", limit: 20 },
    ],
    [
      "searchActivity",
      () => activityApi.searchActivity("invoice", 8),
      "activity_search",
      { query: "invoice", limit: 8 },
    ],
    [
      "recentActivity, defaults",
      () => activityApi.recentActivity(),
      "activity_recent",
      { minutes: 180, limit: 40 },
    ],
    [
      "recentActivity",
      () => activityApi.recentActivity(30, 12),
      "activity_recent",
      { minutes: 30, limit: 12 },
    ],
    [
      "listCandidates without a status",
      () => activityApi.listCandidates(),
      "activity_list_candidates",
      {},
    ],
    [
      "listCandidates",
      () => activityApi.listCandidates("pending"),
      "activity_list_candidates",
      { status: "pending" },
    ],
    [
      "addCandidate",
      () => activityApi.addCandidate("A fact.", true, "app:x"),
      "activity_add_candidate",
      { text: "A fact.", durable: true, dedupeKey: "app:x" },
    ],
    [
      "setCandidateStatus",
      () => activityApi.setCandidateStatus(7, "synced"),
      "activity_set_candidate_status",
      { id: 7, status: "synced" },
    ],
    [
      "fetchAppUsage, default hours",
      () => activityApi.fetchAppUsage(),
      "activity_app_usage",
      { hours: 24 },
    ],
    ["fetchAppUsage", () => activityApi.fetchAppUsage(72), "activity_app_usage", { hours: 72 }],
    [
      "insertText without options",
      () => activityApi.insertText("Hi"),
      "activity_insert_text",
      { text: "Hi", dismiss: true, replaceMode: 0 },
    ],
    [
      "insertText appending, the bar kept",
      () => activityApi.insertText("Hi", { dismissHud: false, replace: "append" }),
      "activity_insert_text",
      { text: "Hi", dismiss: false, replaceMode: 4 },
    ],
    ["fetchFocusedDraft", () => activityApi.fetchFocusedDraft(), "activity_focused_draft", {}],
  ])("%s calls its command with its arguments", async (_, call, command, args) => {
    bridge.handle(command, () => null);
    await call();
    expect(sentCalls(bridge)).toEqual([{ cmd: command, args }]);
  });

  it.each([
    ["insert", 0],
    ["all", 1],
    ["selection", 2],
    ["type", 3],
    ["append", 4],
    ["replace", 0],
    ["toString", 0],
  ])("insertText maps the mode %s to %i", async (replace, replaceMode) => {
    bridge.handle("activity_insert_text", () => true);
    await activityApi.insertText("x", { replace });
    expect(bridge.argsOf("activity_insert_text")).toEqual([
      { text: "x", dismiss: true, replaceMode },
    ]);
  });

  it("passes answers on unchanged and rejects with the command's plain text", async () => {
    const rows = [["Figma", 1_800_000]];
    bridge.handle("activity_app_usage", () => rows);
    bridge.handle("activity_status", () => {
      throw "activity flags not initialized";
    });
    await expect(activityApi.fetchAppUsage()).resolves.toEqual(rows);
    await expect(activityApi.fetchActivityStatus()).rejects.toBe("activity flags not initialized");
  });
});
