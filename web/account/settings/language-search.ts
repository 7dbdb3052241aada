// The interface-language dialog's search: by the untranslated native label or the code.
import { LANGUAGE_OPTIONS, type LanguageOption } from "../../platform/i18n/languages";

export function searchLanguageOptions(search: string): readonly LanguageOption[] {
  const needle = search.trim().toLowerCase();
  if (!needle) return LANGUAGE_OPTIONS;
  return LANGUAGE_OPTIONS.filter(
    (option) =>
      option.nativeLabel.toLowerCase().includes(needle) ||
      option.code.toLowerCase().includes(needle),
  );
}
