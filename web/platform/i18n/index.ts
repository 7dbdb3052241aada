// The translation service: one i18next instance whose keys are the English texts.
import i18next, { type InitOptions } from "i18next";
import { initReactI18next } from "react-i18next";
import { LANGUAGE_STORAGE_KEY, readLocalStorage } from "../storage";
import { resolveLanguage, SYSTEM_LANGUAGE, type SupportedLanguage } from "./languages";
import { I18N_RESOURCES } from "./resources";

export * from "./languages";
export { I18N_RESOURCES } from "./resources";
export { CUSTOM_TERMS_PLACEHOLDER, DEVICE_CARD_TEXT } from "./locales/en";

export const i18n = i18next;

export function i18nOptions(language: SupportedLanguage): InitOptions {
  return {
    resources: I18N_RESOURCES,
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
    // The tables are inline, so initialisation completes synchronously.
    initAsync: false,
  };
}

/** The language a page starts in: the stored choice, else the device's language, else English. */
export function startupLanguage(): SupportedLanguage {
  const stored = readLocalStorage(LANGUAGE_STORAGE_KEY) ?? SYSTEM_LANGUAGE;
  const device = typeof navigator === "undefined" ? null : navigator.language;
  return resolveLanguage(stored, device);
}

/** Initialises the shared instance; must run before the first render. */
export function i18nInit(): typeof i18next {
  if (!i18next.isInitialized) {
    void i18next.use(initReactI18next).init(i18nOptions(startupLanguage()));
  }
  return i18next;
}
