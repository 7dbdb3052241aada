// A small button that shows only an icon, in the look of `iconButtonClass`.
import type { LucideIcon } from "lucide-react";
import { iconButtonClass, type IconButtonClassOptions } from "./classes";

export interface IconButtonProps extends IconButtonClassOptions {
  /** The accessible name, already translated. */
  label: string;
  icon: LucideIcon;
  size?: number;
  /** Also shows the name as a tooltip. */
  titled?: boolean;
  disabled?: boolean;
  /** Turns the icon while the button's work runs. */
  spinning?: boolean;
  className?: string;
  onClick: () => void;
}

export function IconButton({
  label,
  icon: Icon,
  size = 16,
  danger,
  roomy,
  titled = false,
  disabled,
  spinning = false,
  className,
  onClick,
}: IconButtonProps) {
  return (
    <button
      type="button"
      aria-label={label}
      title={titled ? label : undefined}
      disabled={disabled}
      className={iconButtonClass({ danger, roomy }, className)}
      onClick={onClick}
    >
      <Icon size={size} aria-hidden="true" className={spinning ? "animate-spin" : undefined} />
    </button>
  );
}
