// The settings page's About card: the system the app runs on, the version line by the updater's
// state, the updater's error, and the one button that checks, installs or restarts (asking first
// while a take runs).
import { Check, LoaderCircle, RefreshCw, Sparkles } from "lucide-react";
import { useTranslation } from "react-i18next";
import { buttonClass } from "../../platform/ui/classes";
import { useGuardedRelaunch } from "../../recording/restart-guard";
import { useUpdater } from "../../recording/UpdaterProvider";
import { aboutTitle, versionLine } from "./settings-texts";

export function AboutCard() {
  const { t } = useTranslation();
  const updater = useUpdater();
  const { status } = updater;
  const { requestRelaunch, confirmDialog } = useGuardedRelaunch(updater.relaunch);
  const action =
    status === "available"
      ? { label: t("Install"), run: updater.install }
      : status === "ready"
        ? { label: t("Restart"), run: requestRelaunch }
        : {
            label: status === "checking" ? t("Checking…") : t("Check for updates"),
            run: () => updater.check(),
          };
  const Icon = status === "checking" ? LoaderCircle : status === "uptodate" ? Check : RefreshCw;
  return (
    <div className="flex flex-wrap items-center gap-3 px-4 py-3">
      <Sparkles size={18} aria-hidden="true" className="shrink-0 text-foreground-secondary" />
      <div className="flex min-w-0 flex-1 flex-col">
        <span className="text-sm font-medium">{t(aboutTitle(navigator.userAgent))}</span>
        <span className="text-sm text-foreground-secondary" data-testid="version-line">
          {versionLine(updater)}
        </span>
        {status === "error" && updater.error && (
          <span className="text-sm text-error">{updater.error}</span>
        )}
      </div>
      <button
        type="button"
        disabled={status === "checking" || status === "downloading"}
        className={buttonClass({ variant: "surface", size: "sm" })}
        onClick={() => void action.run()}
      >
        {status !== "available" && status !== "ready" && (
          <Icon
            size={16}
            aria-hidden="true"
            className={status === "checking" ? "animate-spin" : undefined}
          />
        )}
        {action.label}
      </button>
      {confirmDialog}
    </div>
  );
}
