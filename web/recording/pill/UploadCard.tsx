// One recording on its way to a note: its progress while it uploads, or the failure with retry,
// save for later and discard.
import { CloudUpload, RotateCw, Save, Trash2, TriangleAlert, type LucideIcon } from "lucide-react";
import { useTranslation } from "react-i18next";
import { formatElapsed } from "../../platform/format-elapsed";
import { joinClassNames } from "../../platform/ui/classes";
import { useRecording } from "../RecordingProvider";
import type { UploadItem } from "../upload-item";
import { enterStyle, useEnterTransition } from "./use-enter-transition";

export interface UploadCardButtonProps {
  /** Both the tooltip and the accessible name. */
  title: string;
  onClick: () => void;
  icon: LucideIcon;
  danger?: boolean;
}

export function UploadCardButton({
  title,
  onClick,
  icon: Icon,
  danger = false,
}: UploadCardButtonProps) {
  return (
    <button
      type="button"
      title={title}
      aria-label={title}
      className={joinClassNames(
        "flex h-8 w-8 shrink-0 items-center justify-center rounded-full",
        danger
          ? "bg-red-500/15 text-red-400 hover:bg-red-500/25"
          : "bg-white/10 text-white hover:bg-white/20",
      )}
      onClick={onClick}
    >
      <Icon size={15} aria-hidden="true" />
    </button>
  );
}

/** The progress fill's width: the fraction in whole per cent. */
export function fillPercent(fraction: number): number {
  return Math.round(fraction * 100);
}

export function UploadCard({ upload }: { upload: UploadItem }) {
  const { t } = useTranslation();
  const { retryUpload, saveUploadForLater, discardUpload } = useRecording();
  const entered = useEnterTransition();
  const style = enterStyle(entered, { rise: 16, ms: 300 });

  if (upload.status === "error") {
    return (
      <div
        data-testid="upload-card"
        className="flex w-[min(420px,calc(100vw-32px))] min-w-[300px] items-center gap-3 rounded-2xl bg-neutral-900 px-4 py-3 text-white shadow-lg"
        style={style}
      >
        <TriangleAlert size={18} className="shrink-0 text-red-400" aria-hidden="true" />
        <div className="min-w-0 flex-1">
          <p className="truncate text-sm font-semibold">{t("Upload failed")}</p>
          <p className="truncate text-xs text-white/70">
            {t(upload.errorMessage || "Tap retry to try again")}
          </p>
        </div>
        <UploadCardButton
          title={t("Retry")}
          icon={RotateCw}
          onClick={() => void retryUpload(upload.id)}
        />
        <UploadCardButton
          title={t("Save for later")}
          icon={Save}
          onClick={() => saveUploadForLater(upload.id)}
        />
        <UploadCardButton
          title={t("Discard")}
          icon={Trash2}
          danger
          onClick={() => discardUpload(upload.id)}
        />
      </div>
    );
  }

  const fill = upload.progressFraction > 0 ? fillPercent(upload.progressFraction) : 0;
  return (
    <div
      data-testid="upload-card"
      className="relative flex w-[min(380px,calc(100vw-32px))] min-w-[300px] items-center gap-3 overflow-hidden rounded-full bg-neutral-900 px-4 py-2.5 text-white shadow-lg"
      style={style}
    >
      {fill > 0 && (
        <div
          data-testid="upload-fill"
          aria-hidden="true"
          className="absolute inset-y-0 left-0 bg-white/15"
          style={{ width: `${fill}%`, transition: "width 200ms ease-out" }}
        />
      )}
      <CloudUpload size={16} className="relative shrink-0 animate-pulse" aria-hidden="true" />
      <span className="relative min-w-0 flex-1 truncate text-sm">
        {upload.progressLabel || t("Processing…")}
      </span>
      <span className="relative font-mono text-xs tabular-nums text-white/70">
        {formatElapsed(Math.round(upload.durationSec))}
      </span>
    </div>
  );
}
