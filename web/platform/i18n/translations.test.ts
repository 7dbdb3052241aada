import i18next, { type i18n as I18n } from "i18next";
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { i18nInit, i18nOptions, i18nReady, startupLanguage } from ".";
import type { SupportedLanguage } from "./languages";
import {
  ALL_KEYS,
  CUSTOM_TERMS_PLACEHOLDER,
  DEVICE_CARD_TEXT,
  KEYS_ENGLISH_ONLY,
  KEYS_TRANSLATED_EVERYWHERE,
  KEYS_TRANSLATED_SPANISH_FRENCH,
} from "./locales/en";
import { loadTranslationTable, translationTables } from "./resources";
import type { TranslationTable } from "./types";

const placeholders = (text: string) => (text.match(/\{\{[^}]*\}\}/g) ?? []).sort();

/** What is wrong with a table that must translate exactly `expectedKeys`. */
function tableProblems(table: TranslationTable, expectedKeys: readonly string[]): string[] {
  const expected = new Set(expectedKeys);
  const problems: string[] = [];
  for (const key of expected) if (!(key in table)) problems.push(`missing: ${key}`);
  for (const [key, value] of Object.entries(table)) {
    if (!expected.has(key)) problems.push(`extra: ${key}`);
    if (!value) problems.push(`empty: ${key}`);
    else if (placeholders(value).join() !== placeholders(key).join()) {
      problems.push(`placeholders differ: ${key}`);
    }
  }
  return problems;
}

const everywhere: readonly string[] = KEYS_TRANSLATED_EVERYWHERE;
const latin = [...everywhere, ...KEYS_TRANSLATED_SPANISH_FRENCH];
const expectedKeys: Record<SupportedLanguage, readonly string[]> = {
  "en": ALL_KEYS,
  "es": latin,
  "fr": latin,
  "de": everywhere,
  "ja": everywhere,
  "zh-Hans": everywhere,
  "zh-Hant": everywhere,
};

const LANGUAGES = Object.keys(expectedKeys) as SupportedLanguage[];
const tables = new Map<SupportedLanguage, TranslationTable>();
beforeAll(async () => {
  for (const language of LANGUAGES) tables.set(language, await loadTranslationTable(language));
});

describe("translation tables", () => {
  it("list every key once, in three groups of the expected sizes", () => {
    expect(new Set(ALL_KEYS).size).toBe(ALL_KEYS.length);
    expect([everywhere.length, KEYS_TRANSLATED_SPANISH_FRENCH.length]).toEqual([480, 8]);
    expect(KEYS_ENGLISH_ONLY.length).toBe(555);
    expect(ALL_KEYS.length).toBe(1043);
    expect(everywhere).toContain(DEVICE_CARD_TEXT);
    expect(everywhere).toContain(CUSTOM_TERMS_PLACEHOLDER);
  });

  it("map every English key to itself", () => {
    const en = tables.get("en")!;
    expect(Object.keys(en)).toHaveLength(1043);
    for (const key of ALL_KEYS) expect(en[key]).toBe(key);
  });

  it.each(LANGUAGES)(
    "%s translates exactly its keys, none empty, with the English placeholders",
    (language) => {
      expect(tableProblems(tables.get(language)!, expectedKeys[language])).toEqual([]);
    },
  );

  it("translate rather than copy: most texts differ from English", () => {
    for (const language of ["es", "fr", "de", "ja", "zh-Hans", "zh-Hant"] as const) {
      const table = tables.get(language)!;
      const copied = Object.entries(table).filter(([key, value]) => key === value);
      expect(copied.length, language).toBeLessThan(25);
    }
  });

  it("checker reports a missing key, an extra key, an empty text and a changed placeholder", () => {
    const table = {
      'Delete "{{name}}"? This cannot be undone.': "¿Eliminar «{{nombre}}»?",
      "Settings": "",
      "Not a key": "x",
    };
    expect(
      tableProblems(table, ['Delete "{{name}}"? This cannot be undone.', "Settings", "Home"]),
    ).toEqual([
      "missing: Home",
      'placeholders differ: Delete "{{name}}"? This cannot be undone.',
      "empty: Settings",
      "extra: Not a key",
    ]);
  });
});

describe("lookups", () => {
  const instances = new Map<SupportedLanguage, I18n>();
  beforeAll(async () => {
    for (const language of LANGUAGES) {
      const instance = i18next.createInstance(i18nOptions(language)).use(translationTables);
      await instance.init();
      instances.set(language, instance);
    }
  });
  function translator(language: SupportedLanguage) {
    const instance = instances.get(language)!;
    return instance.t.bind(instance);
  }

  it("falls back to English for a text the language lacks", () => {
    expect(translator("de")("Clear filters")).toBe("Clear filters");
    expect(translator("es")("Clear filters")).toBe("Borrar filtros");
    expect(translator("ja")("Stop recording")).toBe("Stop recording");
    expect(translator("fr")("Settings")).toBe("Paramètres");
  });

  it("shows an unknown text as written", () => {
    expect(translator("fr")("Not in any table: a.b:c")).toBe("Not in any table: a.b:c");
  });

  it("treats the exact key as the key: leading space and ellipsis forms matter", () => {
    const t = translator("en");
    const spaced = " Drop this into your client config — it uses the same key.";
    expect(ALL_KEYS).toContain(spaced);
    expect(ALL_KEYS).not.toContain(spaced.trim());
    expect(ALL_KEYS).toContain("Search notes...");
    expect(ALL_KEYS).not.toContain("Search notes…");
    expect(ALL_KEYS).toContain("Loading…");
    expect(ALL_KEYS).not.toContain("Loading...");
    expect(translator("es")("Search notes...")).toBe("Buscar notas...");
    expect(translator("es")("Search notes…")).toBe("Search notes…");
    expect(t(spaced)).toBe(spaced);
  });

  it("fills placeholders unescaped; an absent value keeps the placeholder, an empty one clears it", () => {
    for (const language of ["en", "de", "zh-Hant"] as const) {
      const t = translator(language);
      expect(t("Stopping in {{seconds}}s", { seconds: 7 })).toBe("Stopping in 7s");
      expect(t("Stopping in {{seconds}}s")).toBe("Stopping in {{seconds}}s");
    }
    const t = translator("en");
    expect(t("Synced to {{name}}", { name: "<Notion & Co>" })).toBe("Synced to <Notion & Co>");
    expect(t("Synced to {{name}}", { name: undefined })).toBe("Synced to ");
    expect(translator("fr")('Delete "{{name}}"? This cannot be undone.', { name: "Q3" })).toBe(
      "Supprimer « Q3 » ? Cette action est irréversible.",
    );
    expect(translator("ja")("{{count}}d ago", { count: 3 })).toBe("3日前");
  });

  it("selects no plural form itself", () => {
    const t = translator("es");
    expect(t("{{count}} note", { count: 5 })).toBe("5 nota");
    expect(t("{{count}} notes", { count: 1 })).toBe("1 notas");
  });
});

describe("start-up language", () => {
  beforeEach(() => {
    vi.spyOn(navigator, "language", "get").mockReturnValue("zh-TW");
  });

  it("follows the device when nothing or 'system' is stored", () => {
    expect(startupLanguage()).toBe("zh-Hant");
    localStorage.setItem("velka_system_language", "system");
    expect(startupLanguage()).toBe("zh-Hant");
  });

  it("uses a stored code, and the device's language for an unrecognised one", () => {
    localStorage.setItem("velka_system_language", "fr-CA");
    expect(startupLanguage()).toBe("fr");
    localStorage.setItem("velka_system_language", "System");
    expect(startupLanguage()).toBe("zh-Hant");
  });

  it("starts in English at once, holding no other language's table", () => {
    const instance = i18next.createInstance(i18nOptions("en")).use(translationTables);
    void instance.init();
    expect(instance.isInitialized).toBe(true);
    expect(instance.t("Settings")).toBe("Settings");
    expect(
      LANGUAGES.filter((language) => instance.hasResourceBundle(language, "translation")),
    ).toEqual(["en"]);
  });

  it("has the start-up language's table in before the first render; another loads on a switch", async () => {
    localStorage.setItem("velka_system_language", "ja");
    const instance = i18nInit();
    await i18nReady();
    expect(instance.isInitialized).toBe(true);
    expect(instance.options.fallbackLng).toEqual(["en"]);
    expect(instance.t("Settings")).toBe(tables.get("ja")!["Settings"]);
    expect(instance.hasResourceBundle("de", "translation")).toBe(false);
    await instance.changeLanguage("de");
    expect(instance.t("Settings")).toBe("Einstellungen");
    expect(instance.t("Clear filters")).toBe("Clear filters");
  });
});
