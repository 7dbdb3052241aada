// The card in the main window's floating dock that offers a found update, shows its download and
// asks for the restart that finishes it (asking first while a take runs); every state of it can be
// hidden.
import { Download, LoaderCircle, RotateCw, X } from "lucide-react";
import { useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { buttonClass, DOCK_ORDER, FloatingDockItem } from "../platform/ui";
import { useGuardedRelaunch } from "./restart-guard";
import { useUpdater, type UpdateStatus } from "./UpdaterProvider";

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

const SHOWN_STATUSES: ReadonlySet<UpdateStatus> = new Set(["available", "downloading", "ready"]);

export function UpdateBanner() {
  const { t } = useTranslation();
  const { status, update, progress, install, relaunch } = useUpdater();
  // A status the user hid ("Later" on the offer, "Dismiss" on the download or the restart) stays
  // hidden for as long as the banner is mounted; the next status shows again.
  const [hidden, setHidden] = useState<ReadonlySet<UpdateStatus>>(() => new Set());
  const { requestRelaunch, confirmDialog } = useGuardedRelaunch(relaunch);

  if (!SHOWN_STATUSES.has(status) || hidden.has(status)) return null;
  const pct = Math.round((progress?.fraction ?? 0) * 100);
  const hideLabel = status === "available" ? t("Later") : t("Dismiss");

  return (
    <FloatingDockItem order={DOCK_ORDER.update}>
      <div
        role="status"
        data-testid="update-banner"
        data-status={status}
        className="relative w-full max-w-sm animate-fade-in-up rounded-xl border border-border bg-card py-3 pr-10 pl-4 text-sm text-foreground shadow-lg"
      >
        <button
          type="button"
          title={hideLabel}
          aria-label={hideLabel}
          className="absolute top-2.5 right-2.5 rounded-md p-1 text-foreground-tertiary hover:text-foreground"
          onClick={() => setHidden((statuses) => new Set(statuses).add(status))}
        >
          <X size={16} aria-hidden="true" />
        </button>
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
    </FloatingDockItem>
  );
}
