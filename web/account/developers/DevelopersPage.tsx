// "/settings/developers": the user's personal API keys (create, copy once, revoke) and how to use
// one with the REST API and the MCP server.
import { BookOpen, ExternalLink, KeyRound, Plus, Trash2 } from "lucide-react";
import { useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { useAuth } from "../../platform/auth/AuthProvider";
import { openExternalUrl } from "../../platform/native/open-external";
import { DOCS_URL, MCP_SERVER_URL, REST_API_URL } from "../../platform/service/settings";
import { buttonClass } from "../../platform/ui/classes";
import { ConfirmDialog } from "../../platform/ui/ConfirmDialog";
import { ContentSpinner } from "../../platform/ui/Spinner";
import { IconButton } from "../../platform/ui/IconButton";
import { SubpageFrame, SubpageHeader } from "../shared/SubpageHeader";
import { useLoadFor } from "../shared/use-load-for";
import {
  apiKeyNameProblem,
  createApiKey,
  createdKeyOf,
  createFailureMessage,
  CREATE_FAILED,
  formatLastUsed,
  listApiKeys,
  listedKey,
  maskedKey,
  revokeApiKey,
  withoutKeys,
  type ApiKey,
} from "./api-keys";
import { CreatedKeyDialog } from "./CreatedKeyDialog";
import { CreateKeyDialog } from "./CreateKeyDialog";
import {
  CURL_EXAMPLE,
  DOCS_MCP_URL,
  DOCS_SETUP_URL,
  hostOf,
  MCP_CONFIG_EXAMPLE,
} from "./developer-links";

const REVOKE_FAILED = "Couldn't revoke that API key. Please try again in a moment.";

function ExternalLinkButton({ url, children }: { url: string; children: ReactNode }) {
  return (
    <button
      type="button"
      className="inline-flex items-center gap-1 text-sm font-medium text-accent underline-offset-2 hover:underline"
      onClick={() => void openExternalUrl(url)}
    >
      {children}
    </button>
  );
}

function CodeBlock({ label, text }: { label: string; text: string }) {
  return (
    <pre
      aria-label={label}
      className="overflow-x-auto rounded-lg bg-background-secondary p-3 font-mono text-xs leading-relaxed"
    >
      {text}
    </pre>
  );
}

function Section({
  title,
  action,
  children,
}: {
  title: string;
  action?: ReactNode;
  children: ReactNode;
}) {
  return (
    <section className="flex flex-col gap-3" aria-label={title}>
      <div className="flex items-center justify-between gap-2">
        <h2 className="text-base font-semibold">{title}</h2>
        {action}
      </div>
      {children}
    </section>
  );
}

function KeyRow({ apiKey, onRevoke }: { apiKey: ApiKey; onRevoke: () => void }) {
  const { t } = useTranslation();
  return (
    <li className="flex items-center gap-3 px-4 py-3">
      <KeyRound size={18} className="shrink-0 text-foreground-tertiary" aria-hidden="true" />
      <div className="min-w-0 flex-1">
        <p className="truncate text-sm font-medium">{apiKey.name}</p>
        <p className="truncate font-mono text-xs text-foreground-secondary">{maskedKey(apiKey)}</p>
      </div>
      <div className="shrink-0 text-right">
        <p className="text-[11px] text-foreground-tertiary">{t("Last used")}</p>
        <p className="text-xs">{formatLastUsed(apiKey.last_used_at, t)}</p>
      </div>
      <IconButton
        roomy
        label={t("Revoke {{name}}", { name: apiKey.name })}
        icon={Trash2}
        danger
        onClick={onRevoke}
      />
    </li>
  );
}

export function DevelopersPage() {
  const { t } = useTranslation();
  const { user } = useAuth();
  const [keys, setKeys] = useState<ApiKey[]>([]);
  const [loading, setLoading] = useState(true);
  const [createOpen, setCreateOpen] = useState(false);
  const [name, setName] = useState("");
  const [creating, setCreating] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  // The full text of a key just made: only while its dialog is open.
  const [createdKey, setCreatedKey] = useState<string | null>(null);
  const [revoking, setRevoking] = useState<ApiKey | null>(null);
  const [revokeBusy, setRevokeBusy] = useState(false);

  useLoadFor(user?.id, listApiKeys, ({ keys: listed, error }) => {
    if (error) console.error("[developers] list_api_keys failed", error);
    setKeys(error ? [] : listed);
    setLoading(false);
  });

  const openCreate = () => {
    setName("");
    setMessage(null);
    setCreateOpen(true);
  };

  const create = async () => {
    const problem = apiKeyNameProblem(name);
    if (problem) {
      setMessage(problem);
      return;
    }
    setCreating(true);
    setMessage(null);
    const { answer, error } = await createApiKey(name.trim());
    setCreating(false);
    if (error) {
      console.error("[developers] create_api_key failed", error);
      setMessage(createFailureMessage(error));
      return;
    }
    const row = createdKeyOf(answer);
    if (!row) {
      console.error("[developers] create_api_key returned empty row", withoutKeys(answer));
      setMessage(CREATE_FAILED);
      return;
    }
    setCreatedKey(row.key);
    setCreateOpen(false);
    setName("");
    setKeys((list) => [listedKey(row), ...list]);
  };

  const confirmRevoke = async () => {
    if (!revoking || revokeBusy) return;
    setRevokeBusy(true);
    const { error } = await revokeApiKey(revoking.id);
    setRevokeBusy(false);
    if (error) {
      console.error("[developers] revoke_api_key failed", error);
      window.alert(t(REVOKE_FAILED));
    } else {
      const id = revoking.id;
      setKeys((list) => list.filter((key) => key.id !== id));
    }
    setRevoking(null);
  };

  return (
    <SubpageFrame page="DevelopersPage">
      <SubpageHeader
        title={t("Developers")}
        intro={t(
          "Use API keys with the REST API or any MCP-compatible AI agent. Every key has full read and write access to your notes, recordings, transcripts, action items and highlights.",
        )}
      />

      <button
        type="button"
        className="velka-card flex items-center gap-3 text-left hover:shadow-md"
        onClick={() => void openExternalUrl(DOCS_URL)}
      >
        <BookOpen size={20} className="shrink-0 text-foreground-secondary" aria-hidden="true" />
        <span className="min-w-0 flex-1">
          <span className="block text-sm font-semibold">{t("Documentation")}</span>
          <span className="block truncate font-mono text-xs text-foreground-secondary">
            {hostOf(DOCS_URL)}
          </span>
        </span>
        <ExternalLink size={16} className="text-foreground-tertiary" aria-hidden="true" />
      </button>

      <Section
        title={t("REST API")}
        action={<ExternalLinkButton url={DOCS_SETUP_URL}>{t("Setup guide")}</ExternalLinkButton>}
      >
        <p className="flex flex-wrap items-center gap-x-2 text-sm text-foreground-secondary">
          {t("Base URL")}
          <ExternalLinkButton url={REST_API_URL}>
            <span className="font-mono">{hostOf(REST_API_URL)}</span>
          </ExternalLinkButton>
        </p>
        <CodeBlock label={t("Example request")} text={CURL_EXAMPLE} />
      </Section>

      <Section
        title={t("MCP Server")}
        action={<ExternalLinkButton url={DOCS_MCP_URL}>{t("Setup guide")}</ExternalLinkButton>}
      >
        <p className="text-sm text-foreground-secondary">
          {t("Connect Claude, Cursor, ChatGPT, or any MCP client at")}{" "}
          <ExternalLinkButton url={MCP_SERVER_URL}>
            <span className="font-mono">{hostOf(MCP_SERVER_URL)}</span>
          </ExternalLinkButton>
          {t(" Drop this into your client config — it uses the same key.")}
        </p>
        <CodeBlock label={t("MCP client config")} text={MCP_CONFIG_EXAMPLE} />
      </Section>

      <Section
        title={t("API Keys")}
        action={
          <button type="button" className={buttonClass({ size: "sm" })} onClick={openCreate}>
            <Plus size={16} aria-hidden="true" />
            {t("New key")}
          </button>
        }
      >
        {loading ? (
          <ContentSpinner />
        ) : keys.length === 0 ? (
          <div className="velka-card text-center">
            <p className="text-sm font-semibold">{t("No API keys yet")}</p>
            <p className="mt-1 text-sm text-foreground-secondary">
              {t(
                "Create your first key to start querying Velka from your apps, scripts, or AI agents.",
              )}
            </p>
          </div>
        ) : (
          <ul
            aria-label={t("API Keys")}
            className="divide-y divide-border rounded-xl border border-border bg-card"
          >
            {keys.map((key) => (
              <KeyRow key={key.id} apiKey={key} onRevoke={() => setRevoking(key)} />
            ))}
          </ul>
        )}
      </Section>

      {createOpen && (
        <CreateKeyDialog
          name={name}
          message={message}
          busy={creating}
          onNameChange={setName}
          onCreate={() => void create()}
          onClose={() => setCreateOpen(false)}
        />
      )}
      {createdKey && <CreatedKeyDialog fullKey={createdKey} onDone={() => setCreatedKey(null)} />}
      <ConfirmDialog
        open={revoking !== null}
        variant="danger"
        title={t('Revoke "{{name}}"?', { name: revoking?.name ?? "" })}
        message={t(
          "Any application or agent using this key will immediately lose access. This cannot be undone.",
        )}
        confirmLabel={revokeBusy ? t("Revoking...") : t("Revoke key")}
        cancelLabel={t("Cancel")}
        onConfirm={() => void confirmRevoke()}
        onCancel={() => {
          if (!revokeBusy) setRevoking(null);
        }}
      />
    </SubpageFrame>
  );
}
