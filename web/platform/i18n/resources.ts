import type { Resource } from "i18next";
import type { SupportedLanguage } from "./languages";
import { de } from "./locales/de";
import { en } from "./locales/en";
import { es } from "./locales/es";
import { fr } from "./locales/fr";
import { ja } from "./locales/ja";
import { zhHans } from "./locales/zh-Hans";
import { zhHant } from "./locales/zh-Hant";
import type { TranslationTable } from "./types";

export const I18N_RESOURCES = {
  "en": { translation: en },
  "es": { translation: es },
  "fr": { translation: fr },
  "de": { translation: de },
  "ja": { translation: ja },
  "zh-Hans": { translation: zhHans },
  "zh-Hant": { translation: zhHant },
} satisfies Record<SupportedLanguage, { translation: TranslationTable }> & Resource;
