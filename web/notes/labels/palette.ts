// The label palette: eight colour keys drawn through the theme's category variables, their display
// names, and the helpers every label drawing goes through.

export const LABEL_COLORS = [
  "red",
  "orange",
  "yellow",
  "green",
  "teal",
  "blue",
  "purple",
  "gray",
] as const;

export type LabelColor = (typeof LABEL_COLORS)[number];

/** English texts, looked up through the translation service where shown. */
export const LABEL_COLOR_NAMES: Record<LabelColor, string> = {
  red: "Red",
  orange: "Orange",
  yellow: "Yellow",
  green: "Green",
  teal: "Teal",
  blue: "Blue",
  purple: "Purple",
  gray: "Gray",
};

/** The colour of a label made without choosing one. */
export const DEFAULT_LABEL_COLOR: LabelColor = "blue";

const isLabelColor = (value: string): value is LabelColor =>
  (LABEL_COLORS as readonly string[]).includes(value);

/** The palette key of a stored colour: its lower-case form when that is a key, else gray. */
export function normalizeLabelColor(color: string | null | undefined): LabelColor {
  const lowered = color?.toLowerCase() ?? "";
  return isLabelColor(lowered) ? lowered : "gray";
}

/** The theme variable that draws the key. */
export const labelColorVar = (color: LabelColor) => `var(--velka-category-${color})`;

/** A pale background of the key: `percent` % of its colour over transparent. */
export function labelTint(color: LabelColor, percent = 12): string {
  return `color-mix(in srgb, ${labelColorVar(color)} ${percent}%, transparent)`;
}
