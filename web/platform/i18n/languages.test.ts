import { describe, expect, it } from "vitest";
import {
  findLanguageOption,
  LANGUAGE_OPTIONS,
  normalizeLanguageCode,
  resolveLanguage,
  SUPPORTED_LANGUAGES,
} from "./languages";

describe("normalizeLanguageCode", () => {
  it.each([
    [undefined, null],
    [null, null],
    ["", null],
    ["en", "en"],
    ["EN-us", "en"],
    ["es-419", "es"],
    ["fr-CA", "fr"],
    ["de-AT", "de"],
    ["de_DE", null],
    ["ja-JP", "ja"],
    ["pt-BR", null],
    ["System", null],
    ["zh", "zh-Hans"],
    ["zh-CN", "zh-Hans"],
    ["zh-SG", "zh-Hans"],
    ["zh-Hans-CN", "zh-Hans"],
    ["zh-TW", "zh-Hant"],
    ["zh-HK", "zh-Hant"],
    ["zh-MO", "zh-Hant"],
    ["zh-Hant-HK", "zh-Hant"],
    ["ZH-hant", "zh-Hant"],
    ["zh_TW", "zh-Hans"],
    ["zhx", "zh-Hans"],
  ])("%j -> %j", (tag, expected) => {
    expect(normalizeLanguageCode(tag)).toBe(expected);
  });
});

describe("resolveLanguage", () => {
  it.each([
    // chosen, device language, shown
    ["system", "pt-BR", "en"],
    ["system", "de-AT", "de"],
    [null, "zh-HK", "zh-Hant"],
    ["", "ja", "ja"],
    ["fr-CA", "de-DE", "fr"],
    ["System", "es-MX", "es"],
    ["klingon", "de_DE", "en"],
    ["zh-Hant", null, "zh-Hant"],
    [null, undefined, "en"],
  ])("chosen %j on a %j device -> %j", (chosen, device, expected) => {
    expect(resolveLanguage(chosen, device)).toBe(expected);
  });
});

describe("findLanguageOption", () => {
  it.each([
    ["", { code: "system", nativeLabel: "System (device)" }],
    ["   ", { code: "system", nativeLabel: "System (device)" }],
    [null, { code: "system", nativeLabel: "System (device)" }],
    ["ZH-hant", { code: "zh-Hant", nativeLabel: "繁體中文" }],
    [" de ", { code: "de", nativeLabel: "Deutsch" }],
    ["pt", { code: "pt", nativeLabel: "pt" }],
  ])("%j -> %j", (code, expected) => {
    expect(findLanguageOption(code)).toEqual(expected);
  });

  it("offers the device choice first, then every supported language in order", () => {
    expect(LANGUAGE_OPTIONS.map((option) => option.code)).toEqual([
      "system",
      ...SUPPORTED_LANGUAGES,
    ]);
  });
});
