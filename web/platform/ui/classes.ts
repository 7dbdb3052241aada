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

export interface IconButtonClassOptions {
  /** Red under the pointer: the button deletes or revokes. */
  danger?: boolean;
  /** The wider padding and quieter colour of a list row's actions. */
  roomy?: boolean;
}

/** A small icon-only button: a toolbar's, a drawer header's or a list row's. */
export function iconButtonClass(
  { danger = false, roomy = false }: IconButtonClassOptions = {},
  ...extra: Array<string | false | null | undefined>
): string {
  return joinClassNames(
    "shrink-0 rounded-lg disabled:opacity-45",
    roomy ? "p-2 text-foreground-tertiary" : "p-1.5 text-foreground-secondary",
    danger
      ? "hover:bg-error-bg hover:text-error"
      : "hover:bg-background-secondary hover:text-foreground",
    ...extra,
  );
}

/** A full-width text input, text area or select. */
export const fieldClass =
  "w-full rounded-lg border border-border bg-background px-3 py-2 text-sm outline-none focus:border-foreground";

/** A filter or choice chip: filled when chosen. */
export function chipClass(chosen: boolean): string {
  return joinClassNames(
    "flex shrink-0 items-center gap-1 rounded-full border px-3 py-1 text-xs whitespace-nowrap",
    chosen
      ? "border-foreground bg-foreground text-background"
      : "border-border text-foreground-secondary hover:bg-background-secondary",
  );
}
