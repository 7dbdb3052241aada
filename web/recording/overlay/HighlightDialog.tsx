// One highlight of the take: its time, its summary, what was said, and its removal.
import { useTranslation } from "react-i18next";
import { formatElapsed } from "../../platform/format-elapsed";
import { joinClassNames } from "../../platform/ui/classes";
import { Dialog } from "../../platform/ui/Dialog";
import type { MarkerChipItem } from "./marker-chips";

export interface HighlightDialogProps {
  item: MarkerChipItem;
  onClose: () => void;
  onDelete: (id: string) => void;
}

export function HighlightDialog({ item, onClose, onDelete }: HighlightDialogProps) {
  const { t } = useTranslation();
  const line = item.summary ?? (item.ownLabel ? item.label : t(item.label));
  return (
    <Dialog
      title={t("Highlight · {{time}}", { time: formatElapsed(item.timestampSec) })}
      onBackdrop={onClose}
      onClose={onClose}
      onEscape={onClose}
      className="max-w-[24rem]"
    >
      {item.summaryState === "pending" ? (
        <p className="animate-pulse text-sm text-foreground-secondary">{t("Summarizing…")}</p>
      ) : (
        <p className={joinClassNames("text-sm text-foreground", item.summary === null && "italic")}>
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
    </Dialog>
  );
}
