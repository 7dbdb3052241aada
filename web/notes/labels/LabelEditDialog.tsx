// Edits one label's name and colour, or makes a new label, for the label manager. It waits for the
// manager's save and shows its refusal; the manager closes it after a save.
import { useId, useState } from "react";
import { useTranslation } from "react-i18next";
import { Dialog, DialogActions } from "../../platform/ui/Dialog";
import { errorMessage, type Label } from "./label-service";
import { ColorSwatches } from "./label-parts";
import {
  DEFAULT_LABEL_COLOR,
  labelColorVar,
  labelTint,
  normalizeLabelColor,
  type LabelColor,
} from "./palette";

export interface LabelEditDialogProps {
  /** The label to edit; none to make a new one. */
  target: Label | null;
  onClose: () => void;
  /** Rejects with an error whose message the dialog shows. */
  onSave: (target: Label | null, name: string, color: LabelColor) => Promise<void>;
}

export function LabelEditDialog({ target, onClose, onSave }: LabelEditDialogProps) {
  const { t } = useTranslation();
  const nameId = useId();
  const [name, setName] = useState(target?.name ?? "");
  const [color, setColor] = useState<LabelColor>(
    target ? normalizeLabelColor(target.color) : DEFAULT_LABEL_COLOR,
  );
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const trimmed = name.trim();

  const save = async () => {
    if (trimmed === "" || saving) return;
    setError(null);
    setSaving(true);
    try {
      await onSave(target, trimmed, color);
    } catch (failure) {
      setError(errorMessage(failure, "Couldn't save label"));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog
      title={target ? t("Edit label") : t("New label")}
      onBackdrop={onClose}
      onClose={onClose}
      onEscape={onClose}
    >
      <span
        data-testid="label-preview"
        className="inline-flex max-w-full items-center gap-2 rounded-full px-3 py-1 text-sm font-medium"
        style={{ background: labelTint(color), color: labelColorVar(color) }}
      >
        <span
          aria-hidden="true"
          className="h-2 w-2 shrink-0 rounded-full"
          style={{ background: labelColorVar(color) }}
        />
        <span className="truncate">{trimmed || t("Label")}</span>
      </span>
      <div className="mt-4 flex flex-col gap-2">
        <label className="velka-label" htmlFor={nameId}>
          {t("Name")}
        </label>
        <input
          id={nameId}
          className="velka-input"
          autoFocus
          placeholder={t("e.g. Important")}
          value={name}
          onChange={(event) => setName(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter") {
              event.preventDefault();
              void save();
            }
          }}
        />
      </div>
      <div className="mt-4 flex flex-col gap-2">
        <span className="velka-label">{t("Color")}</span>
        <ColorSwatches value={color} onChange={setColor} />
      </div>
      <DialogActions
        cancelLabel={t("Cancel")}
        confirmLabel={t("Save")}
        busy={saving}
        confirmDisabled={trimmed === ""}
        message={error ? t(error) : undefined}
        onCancel={onClose}
        onConfirm={() => void save()}
      />
    </Dialog>
  );
}
