import type { CSSProperties } from "react";
import { joinClassNames } from "./classes";

/** The brand mark's outline as one stroke in a 402 x 402 box. */
export const LOGO_MARK_PATH =
  "M 43.1 357.9 L 43.1 200 A 157.9 157.9 0 0 1 201 42.1 L 358.9 42.1 L 358.9 357.9 L 201 357.9 L 201 210.5";

export interface LogoSpinnerProps {
  size?: number;
  strokeWidth?: number;
  durationMs?: number;
  className?: string;
  style?: CSSProperties;
  label?: string;
}

/** The brand mark drawing itself in and out, for "thinking" states. */
export function LogoSpinner({
  size = 22,
  strokeWidth = 84.2,
  durationMs = 2000,
  className,
  style,
  label = "Thinking",
}: LogoSpinnerProps) {
  return (
    <span
      role="status"
      aria-label={label}
      className={joinClassNames("velka-logo-spinner", className)}
      style={
        {
          "width": size,
          "height": size,
          "--velka-spin-duration": `${durationMs}ms`,
          ...style,
        } as CSSProperties
      }
    >
      <svg width={size} height={size} viewBox="0 0 402 402" fill="none" aria-hidden="true">
        <path
          d={LOGO_MARK_PATH}
          pathLength={1}
          stroke="currentColor"
          strokeWidth={strokeWidth}
          strokeLinecap="round"
          strokeLinejoin="round"
        />
      </svg>
    </span>
  );
}
