// The interface languages and how a stored choice or a device language maps onto them.

export const SUPPORTED_LANGUAGES = ["en", "es", "fr", "de", "ja", "zh-Hans", "zh-Hant"] as const;
export type SupportedLanguage = (typeof SUPPORTED_LANGUAGES)[number];

/** The language choice that follows the device. */
export const SYSTEM_LANGUAGE = "system";

export interface LanguageOption {
  code: string;
  nativeLabel: string;
}

export const LANGUAGE_OPTIONS: readonly LanguageOption[] = [
  { code: SYSTEM_LANGUAGE, nativeLabel: "System (device)" },
  { code: "en", nativeLabel: "English" },
  { code: "es", nativeLabel: "Español" },
  { code: "fr", nativeLabel: "Français" },
  { code: "de", nativeLabel: "Deutsch" },
  { code: "ja", nativeLabel: "日本語" },
  { code: "zh-Hans", nativeLabel: "简体中文" },
  { code: "zh-Hant", nativeLabel: "繁體中文" },
];

const TRADITIONAL_CHINESE_MARKS = ["hant", "-tw", "-hk", "-mo"];

/** Maps a language tag onto a supported language, or null. */
export function normalizeLanguageCode(tag: string | null | undefined): SupportedLanguage | null {
  if (!tag) return null;
  const lower = tag.toLowerCase();
  if (lower.startsWith("zh")) {
    return TRADITIONAL_CHINESE_MARKS.some((mark) => lower.includes(mark)) ? "zh-Hant" : "zh-Hans";
  }
  const primary = lower.split("-")[0];
  return (
    SUPPORTED_LANGUAGES.find((code) => {
      const candidate = code.toLowerCase();
      return candidate === lower || candidate === primary;
    }) ?? null
  );
}

/** The language to show: the user's choice when it names one, else the device's, else English. */
export function resolveLanguage(
  chosen: string | null | undefined,
  deviceLanguage: string | null | undefined,
): SupportedLanguage {
  if (chosen && chosen !== SYSTEM_LANGUAGE) {
    const code = normalizeLanguageCode(chosen);
    if (code) return code;
  }
  return normalizeLanguageCode(deviceLanguage) ?? "en";
}

/** The menu row for a code; an unknown code gets a row of its own. */
export function findLanguageOption(code: string | null | undefined): LanguageOption {
  const trimmed = (code ?? "").trim();
  if (!trimmed) return LANGUAGE_OPTIONS[0];
  const lower = trimmed.toLowerCase();
  return (
    LANGUAGE_OPTIONS.find((option) => option.code.toLowerCase() === lower) ?? {
      code: trimmed,
      nativeLabel: trimmed,
    }
  );
}
