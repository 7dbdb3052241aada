// The card at the bottom of the main window that offers a found update, shows its download and
// asks for the restart that finishes it (asking first while a take runs).
import { Download, LoaderCircle, RotateCw, X } from "lucide-react";
import { useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { buttonClass } from "../platform/ui";
import { useGuardedRelaunch } from "./restart-guard";
import { useUpdater } from "./UpdaterProvider";

function BannerRow({ icon, children }: { icon: ReactNode; children: ReactNode }) {
  return (
    <div className="flex items-center gap-3">
      <span className="shrink-0 text-foreground-secondary" aria-hidden="true">
        {icon}
      </span>
      {children}
    </div>
  );
}

export function UpdateBanner() {
  const { t } = useTranslation();
  const { status, update, progress, install, relaunch } = useUpdater();
  // "Later" hides the offer for as long as the banner is mounted, never the download or restart.
  const [laterChosen, setLaterChosen] = useState(false);
  const { requestRelaunch, confirmDialog } = useGuardedRelaunch(relaunch);

  const shown =
    status === "downloading" || status === "ready" || (status === "available" && !laterChosen);
  if (!shown) return null;
  const pct = Math.round((progress?.fraction ?? 0) * 100);

  return (
    <div className="pointer-events-none fixed inset-x-0 bottom-4 z-[900] flex justify-center px-3">
      <div
        role="status"
        data-testid="update-banner"
        data-status={status}
        className="pointer-events-auto w-full max-w-sm animate-fade-in-up rounded-xl border border-border bg-card px-4 py-3 text-sm text-foreground shadow-lg"
      >
        {status === "available" && (
          <BannerRow icon={<Download size={18} />}>
            <div className="min-w-0 flex-1">
              <p className="font-semibold">{t("Update available")}</p>
              <p className="text-foreground-secondary">
                {t("Version {{version}} is ready to install.", { version: update?.version ?? "" })}
              </p>
            </div>
            <button
              type="button"
              className={buttonClass({ size: "sm" })}
              onClick={() => void install()}
            >
              {t("Install")}
            </button>
            <button
              type="button"
              title={t("Later")}
              aria-label={t("Later")}
              className="shrink-0 rounded-md p-1 text-foreground-tertiary hover:text-foreground"
              onClick={() => setLaterChosen(true)}
            >
              <X size={16} aria-hidden="true" />
            </button>
          </BannerRow>
        )}
        {status === "downloading" && (
          <div className="flex flex-col gap-2">
            <BannerRow icon={<LoaderCircle size={18} className="animate-spin" />}>
              <p className="min-w-0 flex-1 font-semibold">
                {t("Downloading update… {{pct}}%", { pct })}
              </p>
            </BannerRow>
            <div className="h-1 overflow-hidden rounded-full bg-background-tertiary">
              <div
                data-testid="update-progress"
                className="h-full rounded-full bg-accent transition-[width] duration-200"
                style={{ width: `${pct}%` }}
              />
            </div>
          </div>
        )}
        {status === "ready" && (
          <BannerRow icon={<RotateCw size={18} />}>
            <div className="min-w-0 flex-1">
              <p className="font-semibold">{t("Update ready")}</p>
              <p className="text-foreground-secondary">{t("Restart Velka to finish updating.")}</p>
            </div>
            <button type="button" className={buttonClass({ size: "sm" })} onClick={requestRelaunch}>
              {t("Restart now")}
            </button>
          </BannerRow>
        )}
      </div>
      {confirmDialog}
    </div>
  );
}
