// The frame the three toast pages share: a card at the window's top right corner with the
// dismiss glyph, the application icon, the page's content and, for countdowns, a progress bar.
import type { LucideIcon } from "lucide-react";
import { X } from "lucide-react";
import type { ReactNode } from "react";
import { DRAG_REGION_ATTRIBUTE } from "../platform/native";
import { joinClassNames } from "../platform/ui/classes";
import "./toast.css";

const dragRegion = { [DRAG_REGION_ATTRIBUTE]: "" };

export interface ToastCardProps {
  /** The countdown cards pulse a little harder and cast a deeper shadow. */
  variant: "reminder" | "auto-stop" | "info";
  role?: "alert" | "status";
  dismissLabel: string;
  onDismiss: () => void;
  /** 0..1 and beyond (clipped at the card's width); none: no progress bar. */
  progress?: number;
  children: ReactNode;
}

export function ToastCard({
  variant,
  role,
  dismissLabel,
  onDismiss,
  progress,
  children,
}: ToastCardProps) {
  return (
    <div className="velka-toast-page">
      <div className={`velka-toast-card velka-toast-card--${variant}`} role={role} {...dragRegion}>
        <button
          type="button"
          className="velka-toast-dismiss"
          title={dismissLabel}
          aria-label={dismissLabel}
          onClick={onDismiss}
        >
          <X size={14} aria-hidden="true" />
        </button>
        <div className="velka-toast-row">
          <img className="velka-toast-icon" src="/logo.png" alt="Velka" draggable={false} />
          <div className="velka-toast-content">{children}</div>
        </div>
        {progress !== undefined && (
          <div className="velka-toast-progress" data-testid="toast-progress">
            <div
              className="velka-toast-progress-fill"
              style={{ width: `${(progress * 100).toFixed(2)}%` }}
            />
          </div>
        )}
      </div>
    </div>
  );
}

export function ToastLabel({ children }: { children: ReactNode }) {
  return <div className="velka-toast-label">{children}</div>;
}

export function ToastTitle({
  children,
  tooltip,
  lines,
}: {
  children: ReactNode;
  tooltip?: string;
  lines: 1 | 2;
}) {
  return (
    <div
      className={joinClassNames("velka-toast-title", lines === 1 && "velka-toast-title--one-line")}
      title={tooltip}
    >
      {children}
    </div>
  );
}

export function ToastNote({ children }: { children: ReactNode }) {
  return <div className="velka-toast-note">{children}</div>;
}

export function ToastActions({ children }: { children: ReactNode }) {
  return <div className="velka-toast-actions">{children}</div>;
}

export function ToastButton({
  primary = false,
  icon: Icon,
  onClick,
  children,
}: {
  primary?: boolean;
  icon: LucideIcon;
  onClick: () => void;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      className={`velka-toast-btn velka-toast-btn--${primary ? "primary" : "secondary"}`}
      onClick={onClick}
    >
      <Icon size={12} aria-hidden="true" />
      <span>{children}</span>
    </button>
  );
}
