import type { TranslationTable } from "../types";

export const es: TranslationTable = {};
