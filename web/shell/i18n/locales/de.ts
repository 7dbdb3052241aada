import type { TranslationTable } from "../types";

export const de: TranslationTable = {};
