import type { TranslationTable } from "../types";

export const zhHant: TranslationTable = {};
