import { describe, expect, it } from "vitest";
import type { UpdaterState } from "../../recording/UpdaterProvider";
import { searchLanguageOptions } from "./language-search";
import { formatSilenceTimeout, normalizeSilenceTimeout } from "./notification-settings";
import { aboutTitle, normalizeUsername, usernameSaveError, versionLine } from "./settings-texts";
import { findSummaryLanguage, SUMMARY_LANGUAGES } from "./summary-languages";

describe("normalizeUsername", () => {
  it.each([
    ["Jo Hn!", "john"],
    ["a".repeat(30), "a".repeat(24)],
    ["!!!", ""],
    ["Ada.L_ove-1", "ada.l_ove-1"],
    ["Zoë", "zo"],
  ])("%j -> %j", (typed, kept) => expect(normalizeUsername(typed)).toBe(kept));
});

describe("usernameSaveError", () => {
  it.each([
    [{ code: "23505", message: "x" }, "That username is already taken. Try another."],
    [{ message: "DUPLICATE key value" }, "That username is already taken. Try another."],
    [{ message: "violates Unique constraint" }, "That username is already taken. Try another."],
    [{ message: "permission denied" }, "permission denied"],
    [{ message: "" }, "Failed to save username."],
  ])("%j -> %j", (error, text) => expect(usernameSaveError(error)).toBe(text));
});

describe("interface language search", () => {
  const codes = (search: string) => searchLanguageOptions(search).map((option) => option.code);
  it.each([
    ["de", ["system", "de"]],
    ["zh", ["zh-Hans", "zh-Hant"]],
    ["xyz", []],
    ["  ", ["system", "en", "es", "fr", "de", "ja", "zh-Hans", "zh-Hant"]],
    ["ESP", ["es"]],
    ["pt", []],
  ])("%j lists %j", (search, found) => expect(codes(search)).toEqual(found));
});

describe("findSummaryLanguage", () => {
  it.each([
    ["German", "German"],
    ["german", "Auto"],
    ["", "Auto"],
    [null, "Auto"],
    ["Klingon", "Auto"],
    ["Chinese (Traditional)", "Chinese (Traditional)"],
  ])("%j -> %j", (code, found) => expect(findSummaryLanguage(code).code).toBe(found));

  it("lists 39 options; English has no hint, Auto matches the transcript, others name themselves", () => {
    expect(SUMMARY_LANGUAGES).toHaveLength(39);
    expect(findSummaryLanguage("English").hint).toBeUndefined();
    expect(findSummaryLanguage("Auto").hint).toBe("Match the transcript's language");
    expect(findSummaryLanguage("Thai")).toEqual({ code: "Thai", label: "ไทย", hint: "Thai" });
  });
});

describe("versionLine", () => {
  const update = { version: "2.1.0" } as UpdaterState["update"];
  const line = (status: UpdaterState["status"], fraction = 0) =>
    versionLine({
      version: "2.0.0",
      status,
      update,
      progress: { downloaded: 0, contentLength: 0, fraction },
    });
  it.each([
    ["available", 0, "Version 2.0.0 — update to 2.1.0 available"],
    ["downloading", 0.426, "Downloading 2.1.0… 43%"],
    ["ready", 1, "Version 2.1.0 installed — restart to apply"],
    ["uptodate", 0, "Version 2.0.0 — you're up to date"],
    ["idle", 0, "Version 2.0.0"],
    ["checking", 0, "Version 2.0.0"],
    ["error", 0, "Version 2.0.0"],
  ] as const)("%s", (status, fraction, text) => expect(line(status, fraction)).toBe(text));
});

describe("silence timeout", () => {
  it.each([
    [0, 0],
    [15, 15],
    [20, 10],
    [null, 10],
    ["5", 10],
  ])("stored %j reads as %j", (stored, minutes) =>
    expect(normalizeSilenceTimeout(stored)).toBe(minutes),
  );

  it("labels 0 Off and the others in minutes", () => {
    const t = (key: string, options?: Record<string, unknown>) =>
      key.replace("{{min}}", String(options?.min));
    expect([0, 5, 10, 15].map((minutes) => formatSilenceTimeout(minutes, t))).toEqual([
      "Off",
      "5 min",
      "10 min",
      "15 min",
    ]);
  });
});

describe("aboutTitle", () => {
  it.each([
    ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15", "Velka for Linux"],
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64)", "Velka for Windows"],
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)", "Velka for Mac"],
  ])("%s", (agent, title) => expect(aboutTitle(agent)).toBe(title));
});
