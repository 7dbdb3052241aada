export type ButtonVariant = "primary" | "secondary" | "surface" | "ghost" | "inverse";
export type ButtonSize = "sm" | "md" | "lg";

export interface ButtonClassOptions {
  variant?: ButtonVariant;
  size?: ButtonSize;
  block?: boolean;
}

/** The non-empty names, joined with single blanks. */
export function joinClassNames(...names: Array<string | false | null | undefined>): string {
  return names.filter(Boolean).join(" ");
}

/** The classes of a branded button; with no options, the primary medium inline button. */
export function buttonClass(
  { variant = "primary", size = "md", block = false }: ButtonClassOptions = {},
  ...extra: Array<string | false | null | undefined>
): string {
  return joinClassNames(
    "velka-btn",
    `velka-btn--${variant}`,
    size !== "md" && `velka-btn--${size}`,
    block && "velka-btn--block",
    ...extra,
  );
}
