/** English text (the key) to the text shown in one language. */
export type TranslationTable = Readonly<Record<string, string>>;
