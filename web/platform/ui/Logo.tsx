import type { CSSProperties, ImgHTMLAttributes } from "react";
import { joinClassNames } from "./classes";

export type LogoLockup = "mark" | "logotype" | "horizontal" | "vertical";
export type LogoScheme = "primary" | "secondary" | "bw" | "monochrome";
export type LogoVariant = "light" | "dark";

/** Nominal widths; an image never gets narrower than a quarter of its lockup's. */
export const LOGO_MIN_WIDTHS: Record<LogoLockup, number> = {
  mark: 50,
  logotype: 200,
  horizontal: 300,
  vertical: 200,
};

export function logoAssetPath(
  lockup: LogoLockup = "horizontal",
  scheme: LogoScheme = "primary",
  variant: LogoVariant = "light",
  extension: "svg" | "png" = "svg",
  tight = false,
): string {
  const crop = tight && extension === "svg" ? "-tight" : "";
  return `/brand/assets/${lockup}/${scheme}-${variant}${crop}.${extension}`;
}

export interface LogoProps extends Omit<ImgHTMLAttributes<HTMLImageElement>, "src" | "height"> {
  lockup?: LogoLockup;
  scheme?: LogoScheme;
  variant?: LogoVariant;
  height?: number;
  tight?: boolean;
}

export function Logo({
  lockup = "horizontal",
  scheme = "primary",
  variant = "light",
  height = 32,
  tight = true,
  className,
  alt = "Velka",
  style,
  ...imageProps
}: LogoProps) {
  const sizing: CSSProperties = { height, minWidth: LOGO_MIN_WIDTHS[lockup] / 4 };
  return (
    <img
      {...imageProps}
      src={logoAssetPath(lockup, scheme, variant, "svg", tight)}
      alt={alt}
      className={joinClassNames("velka-logo", className)}
      style={{ ...sizing, ...style }}
    />
  );
}
