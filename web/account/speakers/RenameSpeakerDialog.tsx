// The dialog that renames a voice profile; it waits for the page's save and then closes, whatever
// the outcome.
import { useId, useState } from "react";
import { useTranslation } from "react-i18next";
import { Dialog, DialogActions } from "../../platform/ui/Dialog";
import type { SpeakerProfile } from "./speaker-profiles";

export interface RenameSpeakerDialogProps {
  profile: SpeakerProfile;
  onSave: (profile: SpeakerProfile, name: string) => Promise<void>;
  onClose: () => void;
}

export function RenameSpeakerDialog({ profile, onSave, onClose }: RenameSpeakerDialogProps) {
  const { t } = useTranslation();
  const fieldId = useId();
  const [name, setName] = useState(profile.display_name);
  const [saving, setSaving] = useState(false);
  const blank = name.trim() === "";

  const save = async () => {
    if (blank || saving) return;
    setSaving(true);
    try {
      await onSave(profile, name.trim());
    } finally {
      setSaving(false);
      onClose();
    }
  };

  return (
    <Dialog title={t("Rename profile")} onBackdrop={onClose} onClose={onClose} onEscape={onClose}>
      <div className="flex flex-col gap-2">
        <label className="velka-label" htmlFor={fieldId}>
          {t("Name")}
        </label>
        <input
          id={fieldId}
          className="velka-input"
          autoFocus
          placeholder={t("e.g. Mom")}
          value={name}
          onFocus={(event) => event.currentTarget.select()}
          onChange={(event) => setName(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter") {
              event.preventDefault();
              void save();
            }
          }}
        />
      </div>
      <DialogActions
        cancelLabel={t("Cancel")}
        confirmLabel={t("Save")}
        busy={saving}
        confirmDisabled={blank}
        onCancel={onClose}
        onConfirm={() => void save()}
      />
    </Dialog>
  );
}
