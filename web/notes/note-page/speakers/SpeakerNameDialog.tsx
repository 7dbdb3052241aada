// "Name this speaker": a name typed or picked from the user's voice profiles and the names in use,
// for this utterance or for every utterance of the speaker.
import { LoaderCircle } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { chipClass } from "../../../platform/ui";
import { Dialog, DialogActions } from "../../../platform/ui/Dialog";
import { listVoiceProfiles, type VoiceProfile } from "./speaker-service";

export interface SpeakerNameDialogProps {
  /** The name the utterance shows now. */
  currentName: string;
  /** The note's speaker names in order of first appearance. */
  allNames: readonly string[];
  /** The trimmed name, and true for every utterance of the speaker. */
  onSave: (name: string, applyToAll: boolean) => void;
  /** Closes without an answer. */
  onClose: () => void;
  /** Reads the voice profiles (the "speakers" function by default). */
  loadProfiles?: () => Promise<VoiceProfile[]>;
}

export function SpeakerNameDialog({
  currentName,
  allNames,
  onSave,
  onClose,
  loadProfiles = listVoiceProfiles,
}: SpeakerNameDialogProps) {
  const { t } = useTranslation();
  const [name, setName] = useState(currentName);
  const [applyToAll, setApplyToAll] = useState(true);
  const [profiles, setProfiles] = useState<VoiceProfile[] | null>(null);
  const valid = name.trim() !== "";
  const recent = useMemo(
    () => [...new Set(allNames)].filter((entry) => entry !== currentName && entry.trim() !== ""),
    [allNames, currentName],
  );

  useEffect(() => {
    let open = true;
    void loadProfiles().then((found) => {
      if (open) setProfiles(found);
    });
    return () => {
      open = false;
    };
  }, [loadProfiles]);

  const save = () => {
    if (valid) onSave(name.trim(), applyToAll);
  };
  const scopes = [
    { all: false, label: t("Apply to this segment"), hint: null },
    {
      all: true,
      label: t("Apply to all segments from this speaker"),
      hint: t("Notes will be updated according to the template."),
    },
  ];

  return (
    <Dialog
      title={t("Name this speaker")}
      onBackdrop={onClose}
      onClose={onClose}
      onEscape={onClose}
    >
      <input
        autoFocus
        value={name}
        placeholder={currentName || t("Enter speaker name")}
        onChange={(event) => setName(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter") save();
        }}
        className="w-full rounded-lg border border-border bg-background px-3 py-2 text-sm"
      />
      {profiles === null ? (
        <p className="mt-3 flex items-center gap-2 text-xs text-foreground-secondary">
          <LoaderCircle size={14} className="animate-spin" aria-hidden="true" />
          {t("Loading profiles...")}
        </p>
      ) : (
        profiles.length > 0 && (
          <div className="mt-3">
            <p className="mb-1.5 text-xs text-foreground-secondary">{t("Your Profiles")}</p>
            <div className="flex flex-wrap gap-1.5">
              {profiles.map((profile) => (
                <button
                  key={profile.id}
                  type="button"
                  aria-pressed={name.trim() === profile.display_name.trim()}
                  className={chipClass(name.trim() === profile.display_name.trim())}
                  onClick={() => setName(profile.display_name)}
                >
                  {profile.display_name}
                  {(profile.match_count ?? 0) > 0 && (
                    <span className="ml-1 text-[10px] opacity-70">{profile.match_count}</span>
                  )}
                </button>
              ))}
            </div>
          </div>
        )
      )}
      {recent.length > 0 && (
        <div className="mt-3">
          <p className="mb-1.5 text-xs text-foreground-secondary">{t("Recently used")}</p>
          <div className="flex flex-wrap gap-1.5">
            {recent.map((entry) => (
              <button
                key={entry}
                type="button"
                aria-pressed={name === entry}
                className={chipClass(name === entry)}
                onClick={() => setName(entry)}
              >
                {entry}
              </button>
            ))}
          </div>
        </div>
      )}
      <div role="radiogroup" className="mt-4 space-y-2">
        {scopes.map((scope) => (
          <label key={String(scope.all)} className="flex cursor-pointer items-start gap-2 text-sm">
            <input
              type="radio"
              name="speaker-scope"
              checked={applyToAll === scope.all}
              onChange={() => setApplyToAll(scope.all)}
              className="mt-1"
            />
            <span>
              {scope.label}
              {scope.hint && (
                <span className="block text-xs text-foreground-secondary">{scope.hint}</span>
              )}
            </span>
          </label>
        ))}
      </div>
      <DialogActions
        cancelLabel={t("Cancel")}
        confirmLabel={t("Save")}
        onCancel={onClose}
        onConfirm={save}
        confirmDisabled={!valid}
      />
    </Dialog>
  );
}
