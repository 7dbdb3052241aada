// Asks before notes are merged: into one new note keeping the originals, or archiving them.
import { Merge } from "lucide-react";
import { useTranslation } from "react-i18next";
import { buttonClass } from "../../../platform/ui/classes";
import { Dialog } from "../../../platform/ui/Dialog";

export interface MergeNotesDialogProps {
  /** Shown while true. */
  open: boolean;
  /** How many notes are selected. */
  count: number;
  /** Merge and keep the originals. */
  onMerge: () => void;
  /** Merge, then archive the originals. */
  onMergeAndArchive: () => void;
  /** Escape, the close button, a click beside the panel and "Cancel". */
  onCancel: () => void;
}

export function MergeNotesDialog({
  open,
  count,
  onMerge,
  onMergeAndArchive,
  onCancel,
}: MergeNotesDialogProps) {
  const { t } = useTranslation();
  if (!open) return null;
  return (
    <Dialog
      title={t("Merge {{count}} notes?", { count })}
      icon={<Merge size={18} aria-hidden="true" />}
      onBackdrop={onCancel}
      onEscape={onCancel}
      onClose={onCancel}
      className="max-w-[24rem]"
    >
      <p className="text-sm text-foreground-secondary">
        {t(
          "A new note combines all selected recordings. Choose whether to keep the originals in your notes or move them to the Archive.",
        )}
      </p>
      <div className="mt-5 flex flex-col gap-2">
        <button type="button" className={buttonClass({ block: true })} onClick={onMerge}>
          {t("Merge into one note")}
        </button>
        <button
          type="button"
          className={buttonClass({ variant: "secondary", block: true })}
          onClick={onMergeAndArchive}
        >
          {t("Merge & archive originals")}
        </button>
        <button
          type="button"
          className={buttonClass({ variant: "ghost", block: true })}
          onClick={onCancel}
        >
          {t("Cancel")}
        </button>
      </div>
    </Dialog>
  );
}
