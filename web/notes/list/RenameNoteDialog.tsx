// Edits a note's title. Save is offered only for a changed, non-blank title; a failed save keeps
// the dialog open with the text as typed.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Dialog, DialogActions } from "../../platform/ui/Dialog";
import { canSaveRename } from "./date-range";

export interface RenameNoteDialogProps {
  initialTitle: string;
  /** Receives the trimmed title. */
  onSave: (title: string) => Promise<void>;
  onClose: () => void;
}

export function RenameNoteDialog({ initialTitle, onSave, onClose }: RenameNoteDialogProps) {
  const { t } = useTranslation();
  const [text, setText] = useState(initialTitle);
  const [saving, setSaving] = useState(false);
  const canSave = canSaveRename(text, initialTitle, saving);

  const save = async () => {
    if (!canSave) return;
    setSaving(true);
    try {
      await onSave(text.trim());
      onClose();
    } catch {
      // The dialog stays open with the text as typed.
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog title={t("Rename note")} onBackdrop={onClose} onClose={onClose} onEscape={onClose}>
      <input
        autoFocus
        type="text"
        value={text}
        placeholder={t("Note title")}
        aria-label={t("Note title")}
        className="w-full rounded-xl border border-border bg-background px-3 py-2 text-sm outline-none focus:border-foreground-tertiary"
        onChange={(event) => setText(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter") void save();
        }}
      />
      <DialogActions
        cancelLabel={t("Cancel")}
        confirmLabel={t("Save")}
        busy={saving}
        confirmDisabled={!canSave}
        onCancel={onClose}
        onConfirm={() => void save()}
      />
    </Dialog>
  );
}
