import { beforeAll, describe, expect, it } from "vitest";
import { i18n, i18nInit } from "../../platform/i18n";
import { describeSpeakerProfile, speakerInitials } from "./speaker-profiles";

beforeAll(() => {
  i18nInit();
});

describe("speakerInitials", () => {
  it.each([
    ["Ada Lovelace", "AL"],
    ["ada king lovelace", "AK"],
    ["mom", "M"],
    ["  two   spaces ", "TS"],
    ["", "·"],
    ["   ", "·"],
    ["émile zola", "ÉZ"],
    ["😀 smile", "😀S"],
  ])("%j gives %s", (name, initials) => {
    expect(speakerInitials(name)).toBe(initials);
  });
});

describe("describeSpeakerProfile", () => {
  it.each([
    [{ is_primary: true, match_count: 9 }, "This is you"],
    [{ is_primary: false, match_count: null }, "Recognised voice"],
    [{ is_primary: false, match_count: 0 }, "Recognised voice"],
    [{ is_primary: false, match_count: 1 }, "Recognised in 1 recording"],
    [{ is_primary: false, match_count: 7 }, "Recognised in 7 recordings"],
  ])("%j reads %s", (profile, text) => {
    expect(describeSpeakerProfile(profile, i18n.t)).toBe(text);
  });
});
