// The output languages of summaries, note titles and tasks: the code stored in the settings row,
// the label in the language itself and a hint (the English name) under it.

export interface SummaryLanguage {
  code: string;
  label: string;
  hint?: string;
}

export const AUTO_SUMMARY_LANGUAGE: SummaryLanguage = {
  code: "Auto",
  label: "Auto",
  hint: "Match the transcript's language",
};

const NAMED: Array<[string, string]> = [
  ["English", "English"],
  ["Spanish", "Español"],
  ["French", "Français"],
  ["German", "Deutsch"],
  ["Italian", "Italiano"],
  ["Portuguese", "Português"],
  ["Dutch", "Nederlands"],
  ["Russian", "Русский"],
  ["Ukrainian", "Українська"],
  ["Polish", "Polski"],
  ["Czech", "Čeština"],
  ["Romanian", "Română"],
  ["Greek", "Ελληνικά"],
  ["Hungarian", "Magyar"],
  ["Swedish", "Svenska"],
  ["Norwegian", "Norsk"],
  ["Danish", "Dansk"],
  ["Finnish", "Suomi"],
  ["Chinese (Simplified)", "中文 (简体)"],
  ["Chinese (Traditional)", "中文 (繁體)"],
  ["Japanese", "日本語"],
  ["Korean", "한국어"],
  ["Hindi", "हिन्दी"],
  ["Bengali", "বাংলা"],
  ["Tamil", "தமிழ்"],
  ["Telugu", "తెలుగు"],
  ["Marathi", "मराठी"],
  ["Urdu", "اردو"],
  ["Arabic", "العربية"],
  ["Hebrew", "עברית"],
  ["Persian", "فارسی"],
  ["Turkish", "Türkçe"],
  ["Vietnamese", "Tiếng Việt"],
  ["Thai", "ไทย"],
  ["Indonesian", "Bahasa Indonesia"],
  ["Malay", "Bahasa Melayu"],
  ["Filipino", "Filipino"],
  ["Swahili", "Kiswahili"],
];

export const SUMMARY_LANGUAGES: readonly SummaryLanguage[] = [
  AUTO_SUMMARY_LANGUAGE,
  ...NAMED.map(([code, label]) =>
    code === "English" ? { code, label } : { code, label, hint: code },
  ),
];

/** The option of `code` (case matters); Auto for an empty or unknown code. */
export function findSummaryLanguage(code: string | null | undefined): SummaryLanguage {
  return SUMMARY_LANGUAGES.find((option) => option.code === code) ?? AUTO_SUMMARY_LANGUAGE;
}
