import type { TranslationTable } from "../types";

export const zhHans: TranslationTable = {};
