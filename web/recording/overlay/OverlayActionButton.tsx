// A circular icon button of the overlay's action row, its caption under it; red in the danger
// variant.
import type { LucideIcon } from "lucide-react";
import { joinClassNames } from "../../platform/ui/classes";

export interface OverlayActionButtonProps {
  icon: LucideIcon;
  label: string;
  onClick: () => void;
  danger?: boolean;
}

export function OverlayActionButton({
  icon: Icon,
  label,
  onClick,
  danger = false,
}: OverlayActionButtonProps) {
  return (
    <button
      type="button"
      className="group flex flex-col items-center gap-1.5 text-xs font-medium"
      onClick={onClick}
    >
      <span
        className={joinClassNames(
          "flex h-12 w-12 items-center justify-center rounded-full transition-colors",
          danger
            ? "bg-error-bg text-error group-hover:bg-error group-hover:text-white"
            : "bg-foreground/[0.07] text-foreground group-hover:bg-foreground/[0.12]",
        )}
      >
        <Icon size={20} aria-hidden="true" />
      </span>
      <span className={danger ? "text-error" : "text-foreground-secondary"}>{label}</span>
    </button>
  );
}
