// A small button that shows only an icon; "danger" turns it red under the pointer, "roomy" gives
// it the wider padding and quieter colour of list-row actions.
import type { LucideIcon } from "lucide-react";
import { joinClassNames } from "./classes";

export interface IconButtonProps {
  /** The accessible name, already translated. */
  label: string;
  icon: LucideIcon;
  size?: number;
  danger?: boolean;
  roomy?: boolean;
  className?: string;
  onClick: () => void;
}

export function IconButton({
  label,
  icon: Icon,
  size = 16,
  danger = false,
  roomy = false,
  className,
  onClick,
}: IconButtonProps) {
  return (
    <button
      type="button"
      aria-label={label}
      className={joinClassNames(
        "shrink-0 rounded-lg",
        roomy ? "p-2 text-foreground-tertiary" : "p-1.5 text-foreground-secondary",
        danger ? "hover:bg-error-bg hover:text-error" : "hover:bg-background-secondary",
        className,
      )}
      onClick={onClick}
    >
      <Icon size={size} aria-hidden="true" />
    </button>
  );
}
