// The translation service: one i18next instance whose keys are the English texts.
import i18next, { type InitOptions } from "i18next";
import { initReactI18next } from "react-i18next";
import { LANGUAGE_STORAGE_KEY, readLocalStorage } from "../storage";
import { resolveLanguage, SYSTEM_LANGUAGE, type SupportedLanguage } from "./languages";
import { bundledResources, translationTables } from "./resources";

export * from "./languages";
export { loadTranslationTable, translationTables } from "./resources";
export { CUSTOM_TERMS_PLACEHOLDER, DEVICE_CARD_TEXT } from "./locales/en";

export const i18n = i18next;

export function i18nOptions(language: SupportedLanguage): InitOptions {
  return {
    resources: bundledResources(),
    // The other tables come through `translationTables` when their language is first shown.
    partialBundledLanguages: true,
    lng: language,
    fallbackLng: "en",
    load: "currentOnly",
    ns: ["translation"],
    defaultNS: "translation",
    // Keys are whole English sentences: "." and ":" are ordinary characters in them.
    keySeparator: false,
    nsSeparator: false,
    // Pages render the results as text, never as HTML.
    interpolation: { escapeValue: false },
    returnNull: false,
    returnEmptyString: false,
    // English is inline, so a start in English completes synchronously.
    initAsync: false,
  };
}

/** The language a page starts in: the stored choice, else the device's language, else English. */
export function startupLanguage(): SupportedLanguage {
  const stored = readLocalStorage(LANGUAGE_STORAGE_KEY) ?? SYSTEM_LANGUAGE;
  const device = typeof navigator === "undefined" ? null : navigator.language;
  return resolveLanguage(stored, device);
}

let startupTable: Promise<unknown> = Promise.resolve();

/** Initialises the shared instance in the start-up language; must run before the first render,
 *  which waits for `i18nReady()`. */
export function i18nInit(): typeof i18next {
  if (!i18next.isInitialized) {
    startupTable = i18next
      .use(translationTables)
      .use(initReactI18next)
      .init(i18nOptions(startupLanguage()));
  }
  return i18next;
}

/** Settles once the start-up language's table is in: at once for English. */
export function i18nReady(): Promise<unknown> {
  return startupTable;
}
