// The dialog that makes or edits the webhook endpoint. An existing secret is never shown: its field
// starts empty, blank keeps the secret, and it can be removed on purpose.
import { Check } from "lucide-react";
import { useId } from "react";
import { useTranslation } from "react-i18next";
import { joinClassNames } from "../../platform/ui/classes";
import { Dialog, DialogActions } from "../../platform/ui/Dialog";
import { WEBHOOK_EVENT_LABELS, WEBHOOK_EVENTS, type WebhookDraft } from "./webhooks";

export interface WebhookDialogProps {
  /** Editing an endpoint (rather than making one), and whether it has a secret. */
  editing: { hasSecret: boolean } | null;
  draft: WebhookDraft;
  saving: boolean;
  message: string | null;
  onChange: (draft: WebhookDraft) => void;
  onSave: () => void;
  onClose: () => void;
}

export function WebhookDialog({
  editing,
  draft,
  saving,
  message,
  onChange,
  onSave,
  onClose,
}: WebhookDialogProps) {
  const { t } = useTranslation();
  const urlId = useId();
  const secretId = useId();
  const keepsSecret = editing?.hasSecret === true;
  const close = () => {
    if (!saving) onClose();
  };
  const toggleEvent = (event: string) => {
    const events = new Set(draft.events);
    if (events.has(event)) events.delete(event);
    else events.add(event);
    onChange({ ...draft, events });
  };

  return (
    <Dialog
      title={editing ? t("Edit Webhook") : t("New Webhook")}
      onBackdrop={close}
      onClose={close}
      closeDisabled={saving}
    >
      <div className="flex flex-col gap-4">
        <div className="flex flex-col gap-2">
          <label className="velka-label" htmlFor={urlId}>
            {t("Endpoint URL")}
          </label>
          <input
            id={urlId}
            type="url"
            className="velka-input"
            autoFocus={!editing}
            placeholder="https://example.com/webhooks/velka"
            value={draft.url}
            onChange={(event) => onChange({ ...draft, url: event.target.value })}
          />
        </div>

        <div className="flex flex-col gap-2">
          <label className="velka-label" htmlFor={secretId}>
            {t("Signing secret (optional)")}
          </label>
          <input
            id={secretId}
            type="password"
            autoComplete="off"
            className="velka-input"
            disabled={draft.removeSecret}
            placeholder={
              keepsSecret
                ? t("Leave blank to keep the current secret")
                : t("Leave blank for unsigned delivery")
            }
            value={draft.secret}
            onChange={(event) => onChange({ ...draft, secret: event.target.value })}
          />
          {keepsSecret && (
            <label className="flex items-center gap-2 text-sm text-foreground-secondary">
              <input
                type="checkbox"
                checked={draft.removeSecret}
                onChange={(event) =>
                  onChange({ ...draft, removeSecret: event.target.checked, secret: "" })
                }
              />
              {t("Remove signing secret")}
            </label>
          )}
        </div>

        <fieldset className="flex flex-col gap-1">
          <legend className="velka-label mb-2">{t("Events")}</legend>
          {WEBHOOK_EVENTS.map((event) => {
            const chosen = draft.events.has(event);
            return (
              <button
                key={event}
                type="button"
                role="checkbox"
                aria-checked={chosen}
                className="flex items-center gap-3 rounded-lg px-2 py-2 text-left hover:bg-background-secondary"
                onClick={() => toggleEvent(event)}
              >
                <span className="min-w-0 flex-1">
                  <span className="block text-sm">{t(WEBHOOK_EVENT_LABELS[event])}</span>
                  <span className="block font-mono text-xs text-foreground-tertiary">{event}</span>
                </span>
                <span
                  aria-hidden="true"
                  className={joinClassNames(
                    "flex h-5 w-5 items-center justify-center rounded-md border",
                    chosen ? "border-foreground bg-foreground text-background" : "border-border",
                  )}
                >
                  {chosen && <Check size={14} />}
                </span>
              </button>
            );
          })}
        </fieldset>

        <div className="flex items-center gap-3">
          <div className="min-w-0 flex-1">
            <p className="text-sm font-medium">{t("Enabled")}</p>
            <p className="text-xs text-foreground-tertiary">
              {t("Turn off to pause delivery without deleting.")}
            </p>
          </div>
          <button
            type="button"
            role="switch"
            aria-checked={draft.enabled}
            aria-label={t("Enabled")}
            className={joinClassNames(
              "relative h-6 w-11 shrink-0 rounded-full transition-colors",
              draft.enabled ? "bg-foreground" : "bg-border",
            )}
            onClick={() => onChange({ ...draft, enabled: !draft.enabled })}
          >
            <span
              className={joinClassNames(
                "absolute top-0.5 left-0.5 h-5 w-5 rounded-full bg-background transition-transform",
                draft.enabled && "translate-x-5",
              )}
            />
          </button>
        </div>
      </div>
      <DialogActions
        message={message && t(message)}
        cancelLabel={t("Cancel")}
        confirmLabel={t("Save")}
        busy={saving}
        onCancel={close}
        onConfirm={onSave}
      />
    </Dialog>
  );
}
