import type { BackendModule, Resource } from "i18next";
import type { SupportedLanguage } from "./languages";
import { en } from "./locales/en";
import type { TranslationTable } from "./types";

/** English, every lookup's fallback, comes with the entry module. A new store each call: an
 *  instance adds the tables it loads to the one it was given. */
export function bundledResources(): Resource {
  return { en: { translation: en } };
}

type LoadedLanguage = Exclude<SupportedLanguage, "en">;

/** Every other table is its own module, loaded the first time its language is shown. */
const TABLE_LOADERS: Record<LoadedLanguage, () => Promise<TranslationTable>> = {
  "es": () => import("./locales/es").then((module) => module.es),
  "fr": () => import("./locales/fr").then((module) => module.fr),
  "de": () => import("./locales/de").then((module) => module.de),
  "ja": () => import("./locales/ja").then((module) => module.ja),
  "zh-Hans": () => import("./locales/zh-Hans").then((module) => module.zhHans),
  "zh-Hant": () => import("./locales/zh-Hant").then((module) => module.zhHant),
};

function isLoadedLanguage(language: string): language is LoadedLanguage {
  return Object.hasOwn(TABLE_LOADERS, language);
}

/** The table of `language`; an unsupported code has none, so its lookups fall back to English. */
export async function loadTranslationTable(language: string): Promise<TranslationTable> {
  if (language === "en") return en;
  return isLoadedLanguage(language) ? TABLE_LOADERS[language]() : {};
}

/** Hands i18next a language's table when it first switches to it. */
export const translationTables: BackendModule = {
  type: "backend",
  init: () => undefined,
  read(language, _namespace, callback) {
    loadTranslationTable(language).then(
      (table) => callback(null, table),
      (error: unknown) =>
        callback(error instanceof Error ? error : new Error(String(error)), false),
    );
  },
};
