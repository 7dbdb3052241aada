// How the detail drawer words a memory's kind, observed date and confidence.
import type { TFunction } from "i18next";

/** "Memory" without a kind; otherwise the kind with a capital first letter, translated where the
 *  tables know it. */
export function kindLabel(kind: string | null | undefined, t: TFunction): string {
  if (!kind) return t("Memory");
  return t(kind.charAt(0).toUpperCase() + kind.slice(1));
}

/** The date in the system's locale (numeric year, short month, numeric day), or null for no value
 *  or one that does not parse. */
export function formatObservedDate(value: string | null | undefined): string | null {
  if (!value) return null;
  const date = new Date(value);
  if (Number.isNaN(date.getTime())) return null;
  return date.toLocaleDateString(undefined, { year: "numeric", month: "short", day: "numeric" });
}

/** A confidence from 0 to 1 as a whole percentage, or null without one. */
export function formatConfidence(confidence: number | null | undefined): string | null {
  return typeof confidence === "number" && Number.isFinite(confidence)
    ? `${Math.round(confidence * 100)}%`
    : null;
}
