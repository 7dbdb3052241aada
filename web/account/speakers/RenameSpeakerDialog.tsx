// The dialog that renames a voice profile; it waits for the page's save and then closes, whatever
// the outcome.
import { LoaderCircle } from "lucide-react";
import { useId, useState } from "react";
import { useTranslation } from "react-i18next";
import { buttonClass } from "../../platform/ui/classes";
import { Dialog } from "../../platform/ui/Dialog";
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
      <div className="mt-5 flex justify-end gap-2">
        <button
          type="button"
          className={buttonClass({ variant: "ghost", size: "sm" })}
          onClick={onClose}
        >
          {t("Cancel")}
        </button>
        <button
          type="button"
          className={buttonClass({ size: "sm" })}
          disabled={blank || saving}
          onClick={() => void save()}
        >
          {saving && <LoaderCircle size={16} className="animate-spin" aria-hidden="true" />}
          {t("Save")}
        </button>
      </div>
    </Dialog>
  );
}
