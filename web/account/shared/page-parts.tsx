// Small parts the account pages share: the red banner, the history back button and the icon
// buttons of list rows.
import { ArrowLeft, type LucideIcon } from "lucide-react";
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { useNavigate } from "react-router";
import { buttonClass, joinClassNames } from "../../platform/ui/classes";

export function ErrorBanner({ children }: { children: ReactNode }) {
  return (
    <p role="alert" className="rounded-lg bg-error-bg px-4 py-3 text-sm text-error">
      {children}
    </p>
  );
}

/** "Back": one step back in the history. */
export function HistoryBackButton() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  return (
    <button
      type="button"
      className={buttonClass({ variant: "ghost", size: "sm" }, "-ml-3")}
      onClick={() => void navigate(-1)}
    >
      <ArrowLeft size={16} aria-hidden="true" />
      {t("Back")}
    </button>
  );
}

/** A row's small action button; "danger" turns red under the pointer. */
export function RowIconButton({
  label,
  icon: Icon,
  danger = false,
  className,
  onClick,
}: {
  label: string;
  icon: LucideIcon;
  danger?: boolean;
  className?: string;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      aria-label={label}
      className={joinClassNames(
        "shrink-0 rounded-lg p-2 text-foreground-tertiary",
        danger ? "hover:bg-error-bg hover:text-error" : "hover:bg-background-secondary",
        className,
      )}
      onClick={onClick}
    >
      <Icon size={16} aria-hidden="true" />
    </button>
  );
}
