// The settings page's editing dialogs: display name, glossary, username and the switch into a
// device-only storage mode. Each keeps its edited text until it saves or closes.
import { useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { CUSTOM_TERMS_PLACEHOLDER } from "../../platform/i18n/locales/en";
import { Dialog, DialogActions } from "../../platform/ui/Dialog";
import { buttonClass, joinClassNames } from "../../platform/ui/classes";
import {
  DEVICE_ONLY_SWITCH_TEXT,
  GLOSSARY_MAX_LENGTH,
  normalizeUsername,
  STORAGE_MODE_OPTIONS,
} from "./settings-texts";

interface EditDialogProps {
  initial: string;
  onClose: () => void;
  /** Stores the edited text; an answered text is an error to show, and keeps the dialog open. */
  onSave: (text: string) => Promise<string | null | void>;
}

/** The frame of an editing dialog: a click beside it, Escape and the close icon cancel. */
function EditFrame({
  title,
  saving,
  error,
  onClose,
  onSave,
  children,
}: {
  title: string;
  saving: boolean;
  error?: string | null;
  onClose: () => void;
  onSave: () => void;
  children: ReactNode;
}) {
  const { t } = useTranslation();
  return (
    <Dialog title={t(title)} onBackdrop={onClose} onClose={onClose} onEscape={onClose}>
      <form
        className="flex flex-col gap-2"
        onSubmit={(event) => {
          event.preventDefault();
          if (!saving) onSave();
        }}
      >
        {children}
        <DialogActions
          cancelLabel={t("Cancel")}
          confirmLabel={t("Save")}
          busy={saving}
          message={error}
          onCancel={onClose}
          onConfirm={onSave}
        />
      </form>
    </Dialog>
  );
}

function useSaving(onSave: EditDialogProps["onSave"], onClose: () => void) {
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const save = async (text: string) => {
    setSaving(true);
    setError(null);
    const failure = await onSave(text);
    setSaving(false);
    if (failure) setError(failure);
    else onClose();
  };
  return { saving, error, setError, save };
}

export function DisplayNameDialog({ initial, onClose, onSave }: EditDialogProps) {
  const { t } = useTranslation();
  const [text, setText] = useState(initial);
  const { saving, save } = useSaving(onSave, onClose);
  return (
    <EditFrame
      title="Edit Display Name"
      saving={saving}
      onClose={onClose}
      onSave={() => void save(text.trim())}
    >
      <label className="flex flex-col gap-1 text-sm font-medium">
        {t("Display Name")}
        <input
          autoFocus
          className="velka-input"
          placeholder={t("Enter your name")}
          value={text}
          onChange={(event) => setText(event.target.value)}
        />
      </label>
    </EditFrame>
  );
}

export function GlossaryDialog({ initial, onClose, onSave }: EditDialogProps) {
  const { t } = useTranslation();
  const [text, setText] = useState(initial.slice(0, GLOSSARY_MAX_LENGTH));
  const { saving, save } = useSaving(onSave, onClose);
  const full = text.length >= GLOSSARY_MAX_LENGTH;
  return (
    <EditFrame
      title="Glossary"
      saving={saving}
      onClose={onClose}
      onSave={() => void save(text.trim().slice(0, GLOSSARY_MAX_LENGTH))}
    >
      <label className="flex flex-col gap-1 text-sm font-medium">
        {t("Custom terms")}
        <textarea
          autoFocus
          rows={4}
          className="velka-input"
          placeholder={t(CUSTOM_TERMS_PLACEHOLDER)}
          value={text}
          onChange={(event) => setText(event.target.value.slice(0, GLOSSARY_MAX_LENGTH))}
        />
      </label>
      <div className="flex justify-between gap-2 text-xs text-foreground-secondary">
        <span>{t("Names, products, and jargon — comma or space separated.")}</span>
        <span className={joinClassNames("tabular-nums", full && "text-error")}>
          {text.length}/{GLOSSARY_MAX_LENGTH}
        </span>
      </div>
      <p className="text-xs text-foreground-secondary">
        {t(
          "These terms steer how new recordings are transcribed, so names and jargon come out spelled the way you expect. Keep the list short: a long list dilutes the effect.",
        )}
      </p>
    </EditFrame>
  );
}

export function UsernameDialog({ initial, onClose, onSave }: EditDialogProps) {
  const { t } = useTranslation();
  const [text, setText] = useState(initial);
  const { saving, error, setError, save } = useSaving(onSave, onClose);
  const submit = () => {
    const name = normalizeUsername(text);
    if (!name) return setError(t("Use lowercase letters, numbers, and . _ -"));
    if (name === initial) return onClose();
    void save(name);
  };
  return (
    <EditFrame
      title="Edit Username"
      saving={saving}
      error={error}
      onClose={onClose}
      onSave={submit}
    >
      <label className="flex flex-col gap-1 text-sm font-medium">
        {t("Username")}
        <span className="flex items-center gap-1">
          <span aria-hidden="true" className="text-foreground-secondary">
            @
          </span>
          <input
            autoFocus
            className="velka-input flex-1"
            placeholder={t("username")}
            value={text}
            onChange={(event) => {
              setText(normalizeUsername(event.target.value));
              setError(null);
            }}
          />
        </span>
      </label>
      {!error && (
        <p className="text-xs text-foreground-secondary">
          {t("Your unique handle — lowercase letters, numbers, and . _ -")}
        </p>
      )}
    </EditFrame>
  );
}

export function StorageModeDialog({
  mode,
  autoTranscribe,
  onClose,
  onSwitch,
}: {
  mode: "local_only" | "none";
  autoTranscribe: boolean;
  onClose: () => void;
  onSwitch: () => void;
}) {
  const { t } = useTranslation();
  const title = t(STORAGE_MODE_OPTIONS[mode].title);
  return (
    <Dialog
      title={`${t("Switch to ")}${title}?`}
      onBackdrop={onClose}
      onClose={onClose}
      onEscape={onClose}
    >
      <p className="text-sm text-foreground-secondary">
        {!autoTranscribe && t("Auto-transcribe will be turned on. ")}
        {t(DEVICE_ONLY_SWITCH_TEXT[mode])}
      </p>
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
          className={buttonClass({ size: "sm" }, "!bg-error !text-white")}
          onClick={onSwitch}
        >
          {t("Switch")}
        </button>
      </div>
    </Dialog>
  );
}
