// One highlight of the take: its time, its summary, what was said, and its removal.
import { X } from "lucide-react";
import { useTranslation } from "react-i18next";
import { formatElapsed } from "../../platform/format-elapsed";
import { joinClassNames } from "../../platform/ui/classes";
import type { MarkerChipItem } from "./marker-chips";

export interface HighlightDialogProps {
  item: MarkerChipItem;
  onClose: () => void;
  onDelete: (id: string) => void;
}

export function HighlightDialog({ item, onClose, onDelete }: HighlightDialogProps) {
  const { t } = useTranslation();
  const pending = item.summaryState === "pending";
  const line = item.summary ?? (item.ownLabel ? item.label : t(item.label));
  return (
    <div className="fixed inset-0 z-[80] flex items-center justify-center p-4">
      <div
        aria-hidden="true"
        data-testid="highlight-backdrop"
        className="animate-fade-in absolute inset-0 bg-black/45"
        onClick={onClose}
      />
      <div
        role="dialog"
        aria-modal="true"
        aria-label={t("Highlight · {{time}}", { time: formatElapsed(item.timestampSec) })}
        className="animate-scale-in relative w-full max-w-[24rem] rounded-2xl bg-card p-5 shadow-lg"
      >
        <div className="flex items-start gap-3">
          <h2 className="min-w-0 flex-1 text-base font-semibold text-foreground">
            {t("Highlight · {{time}}", { time: formatElapsed(item.timestampSec) })}
          </h2>
          <button
            type="button"
            aria-label={t("Close")}
            className="rounded-lg p-1 text-foreground-secondary hover:bg-background-secondary"
            onClick={onClose}
          >
            <X size={18} aria-hidden="true" />
          </button>
        </div>
        {pending ? (
          <p className="mt-2 animate-pulse text-sm text-foreground-secondary">
            {t("Summarizing…")}
          </p>
        ) : (
          <p
            className={joinClassNames(
              "mt-2 text-sm text-foreground",
              item.summary === null && "italic",
            )}
          >
            {line}
          </p>
        )}
        {item.context ? (
          <>
            <hr className="my-3 border-border" />
            <p className="text-xs font-medium text-foreground-secondary uppercase">
              {t("What was said")}
            </p>
            <p className="mt-1 max-h-40 overflow-y-auto text-sm text-foreground">{item.context}</p>
          </>
        ) : (
          <p className="mt-3 text-xs text-foreground-tertiary">
            {t(
              "No transcript was available when you tapped — context will be available once the recording is transcribed.",
            )}
          </p>
        )}
        <div className="mt-5 flex justify-end">
          <button
            type="button"
            className="rounded-lg px-4 py-2 text-sm font-medium text-error hover:bg-error-bg"
            onClick={() => {
              onDelete(item.id);
              onClose();
            }}
          >
            {t("Remove")}
          </button>
        </div>
      </div>
    </div>
  );
}
