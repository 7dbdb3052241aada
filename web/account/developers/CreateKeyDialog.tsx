// The dialog that names a new API key and asks the service for it.
import { useTranslation } from "react-i18next";
import { Dialog, DialogActions } from "../../platform/ui/Dialog";
import { MAX_API_KEY_NAME_LENGTH } from "./api-keys";

export interface CreateKeyDialogProps {
  name: string;
  message: string | null;
  busy: boolean;
  onNameChange: (name: string) => void;
  onCreate: () => void;
  onClose: () => void;
}

export function CreateKeyDialog({
  name,
  message,
  busy,
  onNameChange,
  onCreate,
  onClose,
}: CreateKeyDialogProps) {
  const { t } = useTranslation();
  const close = () => {
    if (!busy) onClose();
  };
  return (
    <Dialog
      title={t("Create API Key")}
      onBackdrop={close}
      onClose={close}
      onEscape={close}
      closeDisabled={busy}
    >
      <div className="flex flex-col gap-2">
        <label className="velka-label" htmlFor="api-key-name">
          {t("Name")}
        </label>
        <input
          id="api-key-name"
          className="velka-input"
          autoFocus
          maxLength={MAX_API_KEY_NAME_LENGTH}
          placeholder={t("e.g. Production CLI, Claude Desktop")}
          value={name}
          onChange={(event) => onNameChange(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter" && !busy) {
              event.preventDefault();
              onCreate();
            }
          }}
        />
        <p className="text-xs text-foreground-tertiary">
          {t(
            "Used to identify this key later. Pick something memorable so you can revoke it later.",
          )}
        </p>
      </div>
      <DialogActions
        message={message && t(message)}
        cancelLabel={t("Cancel")}
        confirmLabel={t("Create key")}
        busy={busy}
        confirmDisabled={name.trim() === ""}
        onCancel={close}
        onConfirm={onCreate}
      />
    </Dialog>
  );
}
