import { describe, expect, it, vi } from "vitest";
import type { ExportOutcome } from "../../account/integrations/notes-export-service";
import { exportFailureText, openExportedPage } from "./export-report";

const invokePlugin = vi.hoisted(() => vi.fn(() => Promise.resolve()));
vi.mock("../../platform/native/commands", () => ({ hasBridge: () => true, invokePlugin }));

const outcome = (fields: Partial<ExportOutcome>): ExportOutcome => ({
  succeeded: 0,
  total: 1,
  results: [],
  error: null,
  ...fields,
});

describe("exportFailureText", () => {
  it.each([
    ["an overall error with nothing through", outcome({ error: new Error("Offline") }), "Offline"],
    [
      "the first refused note",
      outcome({ results: [{ status: "error", error: "No target" }] }),
      "No target",
    ],
    ["a refusal without a text", outcome({ results: [{ status: "error" }] }), "Sync failed."],
    [
      "an error after some went through",
      outcome({ succeeded: 1, error: new Error("Late") }),
      "Late",
    ],
    ["a success", outcome({ succeeded: 1, results: [{ status: "success" }] }), null],
  ])("%s", (_case, given, text) => {
    expect(exportFailureText(given)).toBe(text);
  });
});

describe("openExportedPage", () => {
  it.each([
    ["notion", "https://notion.so/page", true],
    ["slack", "javascript:alert(1)", false],
    ["notion", "http://notion.so/page", false],
    ["obsidian", "https://example.com", false],
    ["notion", undefined, false],
  ])("%s with %s opens: %s", (provider, url, opened) => {
    invokePlugin.mockClear();
    const given = outcome({ succeeded: 1, results: [{ status: "success", url }] });
    expect(openExportedPage(provider, given)).toBe(opened);
    expect(invokePlugin).toHaveBeenCalledTimes(opened ? 1 : 0);
  });
});
