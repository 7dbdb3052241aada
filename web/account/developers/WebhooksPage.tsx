// "/settings/webhooks": the user's one webhook endpoint, its events, signing secret and switch.
import { ExternalLink, Plus, Trash2, Webhook, WebhookOff } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { useAuth } from "../../platform/auth/AuthProvider";
import { openExternalUrl } from "../../platform/native/open-external";
import { buttonClass } from "../../platform/ui/classes";
import { ConfirmDialog } from "../../platform/ui/ConfirmDialog";
import { ContentSpinner } from "../../platform/ui/Spinner";
import { IconButton } from "../../platform/ui/IconButton";
import { SubpageFrame, SubpageHeader } from "../shared/SubpageHeader";
import { useLoadFor } from "../shared/use-load-for";
import { DOCS_WEBHOOKS_URL } from "./developer-links";
import { WebhookDialog } from "./WebhookDialog";
import {
  createWebhookEndpoint,
  deleteWebhookEndpoint,
  describeWebhookEndpoint,
  readWebhookEndpoint,
  SAVE_FAILED,
  saveFailureMessage,
  updateWebhookEndpoint,
  WEBHOOK_EVENTS,
  webhookDraftProblem,
  webhookWrite,
  type WebhookDraft,
  type WebhookEndpoint,
} from "./webhooks";

const DELETE_FAILED = "Couldn't delete that webhook. Please try again in a moment.";

interface OpenDialog {
  /** The endpoint being edited; null for a new one. */
  editing: WebhookEndpoint | null;
  draft: WebhookDraft;
}

const newDraft = (): WebhookDraft => ({
  url: "",
  secret: "",
  removeSecret: false,
  events: new Set(WEBHOOK_EVENTS),
  enabled: true,
});

const editDraft = (endpoint: WebhookEndpoint): WebhookDraft => ({
  url: endpoint.url,
  secret: "",
  removeSecret: false,
  events: new Set(endpoint.events ?? []),
  enabled: endpoint.enabled,
});

function EndpointCard({
  endpoint,
  onEdit,
  onDelete,
}: {
  endpoint: WebhookEndpoint;
  onEdit: () => void;
  onDelete: () => void;
}) {
  const { t } = useTranslation();
  const Icon = endpoint.enabled ? Webhook : WebhookOff;
  return (
    <div className="velka-card flex items-center gap-3 p-0">
      <button
        type="button"
        className="flex min-w-0 flex-1 items-center gap-3 p-4 text-left"
        onClick={onEdit}
      >
        <Icon
          size={20}
          aria-hidden="true"
          className={
            endpoint.enabled ? "shrink-0 text-success" : "shrink-0 text-foreground-tertiary"
          }
        />
        <span className="min-w-0 flex-1">
          <span className="block truncate font-mono text-sm">{endpoint.url}</span>
          <span className="block text-xs text-foreground-secondary">
            {describeWebhookEndpoint(endpoint, t)}
          </span>
        </span>
      </button>
      <IconButton
        roomy
        label={t("Delete webhook")}
        icon={Trash2}
        danger
        className="mr-3"
        onClick={onDelete}
      />
    </div>
  );
}

export function WebhooksPage() {
  const { t } = useTranslation();
  const { user } = useAuth();
  const [endpoint, setEndpoint] = useState<WebhookEndpoint | null>(null);
  const [loading, setLoading] = useState(true);
  const [dialog, setDialog] = useState<OpenDialog | null>(null);
  const [saving, setSaving] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const [deleting, setDeleting] = useState<WebhookEndpoint | null>(null);
  const userId = user?.id;

  useLoadFor(userId, readWebhookEndpoint, (answer) => {
    if (answer.error) console.error("[webhooks] list failed", answer.error);
    setEndpoint(answer.error ? null : answer.endpoint);
    setLoading(false);
  });

  const openDialog = (editing: WebhookEndpoint | null) => {
    setMessage(null);
    setDialog({ editing, draft: editing ? editDraft(editing) : newDraft() });
  };

  const save = async () => {
    if (!dialog || saving) return;
    const problem = webhookDraftProblem(dialog.draft);
    if (problem) {
      setMessage(problem);
      return;
    }
    const { editing } = dialog;
    const write = webhookWrite(dialog.draft, editing !== null);
    const send = editing
      ? () => updateWebhookEndpoint(editing.id, write)
      : userId
        ? () => createWebhookEndpoint(userId, write)
        : null;
    if (!send) {
      setMessage(SAVE_FAILED);
      return;
    }
    setSaving(true);
    setMessage(null);
    const answer = await send();
    setSaving(false);
    if (answer.error || !answer.endpoint) {
      console.error(
        editing ? "[webhooks] update failed" : "[webhooks] create failed",
        answer.error,
      );
      setMessage(editing || !answer.error ? SAVE_FAILED : saveFailureMessage(answer.error));
      return;
    }
    setEndpoint(answer.endpoint);
    setDialog(null);
  };

  const confirmDelete = async () => {
    if (!deleting) return;
    const { error } = await deleteWebhookEndpoint(deleting.id);
    if (error) {
      console.error("[webhooks] delete failed", error);
      window.alert(t(DELETE_FAILED));
    } else {
      setEndpoint(null);
    }
    setDeleting(null);
  };

  return (
    <SubpageFrame page="WebhooksPage">
      <SubpageHeader
        title={t("Webhooks")}
        intro={t(
          "Get notified when things happen in your account. Velka POSTs a JSON event to your endpoint when a note is created, becomes ready, or fails. Add an optional signing secret to verify each delivery.",
        )}
      />

      <aside className="velka-card velka-card--sunken flex flex-col gap-2">
        <h2 className="text-sm font-semibold">{t("How it works")}</h2>
        <p className="text-sm text-foreground-secondary">
          {t(
            "Each event is a single POST with a JSON body. If you set a signing secret, Velka adds an X-Velka-Signature header (HMAC-SHA256 of the body) so you can verify the request.",
          )}
        </p>
        <button
          type="button"
          className="inline-flex items-center gap-1 self-start text-sm font-medium text-accent hover:underline"
          onClick={() => void openExternalUrl(DOCS_WEBHOOKS_URL)}
        >
          {t("View full docs")}
          <ExternalLink size={14} aria-hidden="true" />
        </button>
      </aside>

      <section className="flex flex-col gap-3" aria-label={t("Endpoint")}>
        <div className="flex items-center justify-between gap-2">
          <h2 className="text-base font-semibold">{t("Endpoint")}</h2>
          {!loading && !endpoint && (
            <button
              type="button"
              className={buttonClass({ size: "sm" })}
              onClick={() => openDialog(null)}
            >
              <Plus size={16} aria-hidden="true" />
              {t("New endpoint")}
            </button>
          )}
        </div>
        {loading ? (
          <ContentSpinner />
        ) : endpoint ? (
          <EndpointCard
            endpoint={endpoint}
            onEdit={() => openDialog(endpoint)}
            onDelete={() => setDeleting(endpoint)}
          />
        ) : (
          <div className="velka-card text-center">
            <p className="text-sm font-semibold">{t("No webhook yet")}</p>
            <p className="mt-1 text-sm text-foreground-secondary">
              {t(
                "Add an endpoint to receive real-time note events in your apps, scripts, or automations.",
              )}
            </p>
          </div>
        )}
      </section>

      {dialog && (
        <WebhookDialog
          editing={dialog.editing && { hasSecret: dialog.editing.has_secret }}
          draft={dialog.draft}
          saving={saving}
          message={message}
          onChange={(draft) => setDialog({ ...dialog, draft })}
          onSave={() => void save()}
          onClose={() => setDialog(null)}
        />
      )}
      <ConfirmDialog
        open={deleting !== null}
        variant="danger"
        title={t("Delete webhook?")}
        message={t("Velka will stop sending events to {{url}}. This cannot be undone.", {
          url: deleting?.url || t("this endpoint"),
        })}
        confirmLabel={t("Delete")}
        cancelLabel={t("Cancel")}
        onConfirm={() => void confirmDelete()}
        onCancel={() => setDeleting(null)}
      />
    </SubpageFrame>
  );
}
