// Small parts the account pages share: the red banner and the history back button.
import { ArrowLeft } from "lucide-react";
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { useNavigate } from "react-router";
import { buttonClass } from "../../platform/ui/classes";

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
