import type { SVGProps } from "react";
import { ownValue } from "../own-value";
import { SOCIAL_ICONS, type SocialGlyph } from "./social-glyphs";

export { SOCIAL_ICONS, type SocialIconName } from "./social-glyphs";

export interface SocialIconProps extends Omit<SVGProps<SVGSVGElement>, "name"> {
  name: string;
  size?: number;
  title?: string;
}

/** A social platform's glyph in the current text colour; nothing for an unknown name. */
export function SocialIcon({ name, size = 20, title, className, ...svgProps }: SocialIconProps) {
  const glyph: SocialGlyph | undefined = ownValue(SOCIAL_ICONS, name);
  if (!glyph) return null;
  const side = size * (glyph.sizeFactor ?? 1);
  const accessibility = title
    ? { role: "img" as const }
    : { "aria-hidden": true as const, "focusable": false as const };
  return (
    <svg
      {...svgProps}
      {...accessibility}
      xmlns="http://www.w3.org/2000/svg"
      viewBox={glyph.viewBox}
      width={side}
      height={side}
      className={className}
    >
      {title ? <title>{title}</title> : null}
      <path d={glyph.path} fill="currentColor" fillRule={glyph.fillRule ?? "nonzero"} />
    </svg>
  );
}
