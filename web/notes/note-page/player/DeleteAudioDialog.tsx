// The question before "Delete Audio" removes a note's stored recording.
import { useTranslation } from "react-i18next";
import { ConfirmDialog } from "../../../platform/ui";

export interface DeleteAudioDialogProps {
  /** Shown while the deletion is being asked. */
  open: boolean;
  /** The confirmation (`useAudioActions().confirmDelete`). */
  onConfirm: () => void;
  /** Closes without deleting. */
  onCancel: () => void;
}

export function DeleteAudioDialog({ open, onConfirm, onCancel }: DeleteAudioDialogProps) {
  const { t } = useTranslation();
  return (
    <ConfirmDialog
      open={open}
      variant="danger"
      title={t("Delete Audio")}
      message={t(
        "The audio file will be permanently deleted. Your transcript and notes will be kept.",
      )}
      confirmLabel={t("Delete Audio")}
      onConfirm={onConfirm}
      onCancel={onCancel}
    />
  );
}
