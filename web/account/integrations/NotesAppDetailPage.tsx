// "/notion/:provider": one notes application's set-up: Notion's database or Slack's channel and
// automatic sync, Obsidian's vault folder and the plug-in's tokens, and disconnecting.
import { Check, KeyRound, Trash2 } from "lucide-react";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { useNavigate, useParams } from "react-router";
import { useAuth } from "../../platform/auth/AuthProvider";
import { ConfirmDialog } from "../../platform/ui/ConfirmDialog";
import { ContentSpinner } from "../../platform/ui/Spinner";
import { buttonClass } from "../../platform/ui/classes";
import { IconButton } from "../../platform/ui/IconButton";
import { ToggleSwitch } from "../assistant/ToggleSwitch";
import { SecretOnceDialog } from "../shared/SecretOnceDialog";
import { useLoadFor } from "../shared/use-load-for";
import { AppRow, IntegrationPage, ListSection, PageHead, RowSpinner } from "./integration-parts";
import {
  normalizeObsidianFolder,
  notesAppLabel,
  notesExportService,
  obsidianFolderOf,
  type ExportConnection,
  type ExportDestination,
  type NotesAppId,
} from "./notes-export-service";
import {
  createObsidianToken,
  listObsidianTokens,
  revokeObsidianToken,
  type ObsidianToken,
} from "./obsidian-tokens";

export const NOTES_APP_PROVIDERS: readonly NotesAppId[] = ["notion", "obsidian", "slack"];

const isNotesApp = (id: string | undefined): id is NotesAppId =>
  NOTES_APP_PROVIDERS.includes(id as NotesAppId);

export function NotesAppDetailPage() {
  const { provider } = useParams();
  if (!isNotesApp(provider)) return <LeaveFor />;
  return <NotesAppDetail key={provider} provider={provider} />;
}

function LeaveFor() {
  const navigate = useNavigate();
  useEffect(() => {
    void navigate("/notion", { replace: true });
  }, [navigate]);
  return null;
}

type Busy = "destinations" | "autoSync" | "disconnect" | "folder" | "token" | null;

function NotesAppDetail({ provider }: { provider: NotesAppId }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const { user } = useAuth();
  const title = notesAppLabel(provider);
  const [connection, setConnection] = useState<ExportConnection | null>(null);
  const [loading, setLoading] = useState(true);
  const [busy, setBusy] = useState<Busy>(null);
  const [destinations, setDestinations] = useState<ExportDestination[] | null>(null);
  const [folderField, setFolderField] = useState("");
  const [savedFolder, setSavedFolder] = useState("");
  const [tokens, setTokens] = useState<ObsidianToken[]>([]);
  const [revoking, setRevoking] = useState<string | null>(null);
  const [newToken, setNewToken] = useState<string | null>(null);
  const [confirmDisconnect, setConfirmDisconnect] = useState(false);

  const fetchDetail = async () => {
    const found = await notesExportService.getExportConnection(provider);
    const listed = found && provider === "obsidian" ? await listObsidianTokens() : [];
    return { found, listed };
  };
  const applyDetail = ({ found, listed }: Awaited<ReturnType<typeof fetchDetail>>) => {
    setConnection(found);
    if (found && provider === "obsidian") {
      const folder = obsidianFolderOf(found);
      setFolderField(folder);
      setSavedFolder(folder);
      setTokens(listed);
    }
    setLoading(false);
    if (!found) void navigate("/notion", { replace: true });
  };
  const load = async () => applyDetail(await fetchDetail());
  useLoadFor(user?.id, fetchDetail, applyDetail);

  /** Keeps the answered connection, or loads again when the answer has none. */
  const adopt = (answer: { connection: ExportConnection | null; error: Error | null }) => {
    if (answer.error) {
      alert(answer.error.message);
      return false;
    }
    if (answer.connection) setConnection(answer.connection);
    else void load();
    return true;
  };

  if (loading || !connection) {
    return (
      <IntegrationPage page="NotesAppDetailPage">
        <ContentSpinner />
      </IntegrationPage>
    );
  }

  const slack = provider === "slack";

  const listDestinations = async () => {
    setBusy("destinations");
    const answer = await notesExportService.listExportDestinations(connection.id);
    setBusy(null);
    if (answer.error) alert(answer.error.message);
    else setDestinations(answer.destinations);
  };

  const chooseDestination = async (destination: ExportDestination) => {
    const type = destination.type || (slack ? "channel" : "database");
    const answer = await notesExportService.setExportTarget(
      connection.id,
      destination.id,
      destination.title,
      type,
    );
    if (adopt(answer)) setDestinations(null);
  };

  const toggleAutoSync = async () => {
    setBusy("autoSync");
    adopt(await notesExportService.setExportAutoSync(connection.id, !connection.auto_sync));
    setBusy(null);
  };

  const folder = normalizeObsidianFolder(folderField);
  const saveFolder = async () => {
    if (folder.error !== null) {
      alert(t(folder.error));
      return;
    }
    if (folder.folder === savedFolder) {
      setFolderField(folder.folder);
      return;
    }
    setBusy("folder");
    const answer = await notesExportService.setObsidianFolder(connection.id, folder.folder);
    setBusy(null);
    if (answer.error) {
      alert(answer.error.message);
      return;
    }
    const saved = answer.connection ? obsidianFolderOf(answer.connection) : folder.folder;
    if (answer.connection) setConnection(answer.connection);
    setFolderField(saved);
    setSavedFolder(saved);
  };

  const generateToken = async () => {
    if (busy === "token") return;
    setBusy("token");
    const made = await createObsidianToken();
    setBusy(null);
    if (made.message !== null) {
      alert(t(made.message));
      return;
    }
    setNewToken(made.secret);
    setTokens((before) => [made.token, ...before]);
  };

  const revoke = async (id: string) => {
    setRevoking(id);
    const revoked = await revokeObsidianToken(id);
    setRevoking(null);
    if (!revoked) alert(t("Couldn't revoke that token. Please try again."));
    else setTokens((before) => before.filter((token) => token.id !== id));
  };

  const disconnect = async () => {
    setConfirmDisconnect(false);
    setBusy("disconnect");
    const { error } = await notesExportService.disconnectExport(connection.id);
    setBusy(null);
    if (error) {
      alert(error.message);
      return;
    }
    setConnection(null);
    void navigate("/notion", { replace: true });
  };

  return (
    <IntegrationPage page="NotesAppDetailPage">
      <PageHead back={t("Notes Management")} backTo="/notion" title={t(title)} />
      {provider !== "obsidian" && (
        <>
          <ListSection
            title={slack ? t("Slack destination") : t("Notion destination")}
            footer={
              slack
                ? t(
                    "Sync a note from its menu. Messages are posted to this channel. The bot must be a member of private channels.",
                  )
                : t("Sync a note from its menu. New pages are created in this database.")
            }
          >
            <AppRow
              name={slack ? t("Target channel") : t("Target database")}
              line={
                connection.target_name || (slack ? t("Choose a channel") : t("Choose a database"))
              }
              trailing={busy === "destinations" ? <RowSpinner /> : undefined}
              onClick={() => void listDestinations()}
            />
            {destinations !== null && (
              <div className="flex flex-col gap-2 px-4 py-3" aria-label={t("Destinations")}>
                {slack && (
                  <div className="flex flex-wrap items-center gap-2 text-xs text-foreground-secondary">
                    <span>
                      {t("Don't see a channel?")} {t("In Slack, open the channel and type")}{" "}
                      <code>/invite @Velka</code>
                      {t(", then Refresh. Private channels must be invited before they appear.")}
                    </span>
                    <button
                      type="button"
                      className={buttonClass({ variant: "secondary", size: "sm" })}
                      onClick={() => void listDestinations()}
                    >
                      {t("Refresh")}
                    </button>
                  </div>
                )}
                {destinations.length === 0 ? (
                  <p className="text-sm text-foreground-secondary">
                    {slack
                      ? t(
                          "No channels available yet. Invite Velka to a channel (above), then tap Refresh.",
                        )
                      : t(
                          "No databases shared. In Notion, share the database (or its parent page) with the Velka connection.",
                        )}
                  </p>
                ) : (
                  destinations.map((destination) => (
                    <button
                      key={destination.id}
                      type="button"
                      className="flex items-center gap-2 rounded-lg px-2 py-2 text-left text-sm hover:bg-background-secondary"
                      onClick={() => void chooseDestination(destination)}
                    >
                      <span className="min-w-0 flex-1 truncate">{destination.title}</span>
                      {destination.id === connection.target_id && (
                        <Check size={16} aria-label={t("Chosen")} className="text-accent" />
                      )}
                    </button>
                  ))
                )}
              </div>
            )}
          </ListSection>
          <ListSection>
            <div className="flex items-center gap-3 px-4 py-3">
              <span className="flex min-w-0 flex-1 flex-col gap-0.5">
                <span className="text-sm font-medium">{t("Auto-sync")}</span>
                <span className="text-sm text-foreground-secondary">
                  {t("Sync new notes automatically after processing")}
                </span>
              </span>
              {busy === "autoSync" ? (
                <RowSpinner />
              ) : (
                <ToggleSwitch
                  checked={connection.auto_sync}
                  label={t("Auto-sync")}
                  onChange={() => void toggleAutoSync()}
                />
              )}
            </div>
          </ListSection>
        </>
      )}
      {provider === "obsidian" && (
        <>
          <ListSection title={t("Obsidian folder")}>
            <form
              className="flex flex-col gap-2 px-4 py-3"
              onSubmit={(event) => {
                event.preventDefault();
                void saveFolder();
              }}
            >
              <label className="text-sm font-medium" htmlFor="obsidian-folder">
                {t("Vault folder")}
              </label>
              <div className="flex gap-2">
                <input
                  id="obsidian-folder"
                  className="velka-input min-w-0 flex-1"
                  placeholder={t("Vault root")}
                  value={folderField}
                  onChange={(event) => setFolderField(event.target.value)}
                />
                {folder.folder !== savedFolder && (
                  <button type="submit" className={buttonClass({ size: "sm" }, "shrink-0")}>
                    {busy === "folder" && <RowSpinner />}
                    {t("Save")}
                  </button>
                )}
              </div>
              <p className="text-xs text-foreground-secondary">
                {t("Leave empty for the vault root.")}{" "}
                {t("Use / for subfolders and a date token for a daily-notes folder — e.g.")}{" "}
                <code>Journal/{"{{date}}"}</code> →{" "}
                <code>Journal/{new Date().toISOString().slice(0, 10)}</code>
              </p>
            </form>
          </ListSection>
          <section className="flex flex-col gap-2" aria-label={t("Velka plugin (auto-sync)")}>
            <h2 className="px-1 text-xs font-semibold tracking-wide text-foreground-tertiary uppercase">
              {t("Velka plugin (auto-sync)")}
            </h2>
            <p className="px-1 text-sm text-foreground-secondary">
              {t(
                "The one-click sync above sends notes one at a time. For hands-off, multi-note background sync into your vault, install the Velka plugin for Obsidian and paste a token below.",
              )}
            </p>
            <div className="flex flex-col divide-y divide-border overflow-hidden rounded-xl border border-border bg-card">
              {tokens.length === 0 ? (
                <p className="px-4 py-3 text-sm text-foreground-secondary">
                  {t(
                    "No plugin tokens yet. Generate one, then paste it into the plugin's settings in Obsidian.",
                  )}
                </p>
              ) : (
                tokens.map((token) => (
                  <div key={token.id} className="flex items-center gap-3 px-4 py-3">
                    <KeyRound size={16} aria-hidden="true" className="shrink-0" />
                    <span className="flex min-w-0 flex-1 flex-col">
                      <span className="truncate text-sm font-medium">{token.name}</span>
                      <span className="font-mono text-xs text-foreground-secondary">
                        {`${token.key_prefix}…${token.last_four}`}
                      </span>
                    </span>
                    {revoking === token.id ? (
                      <RowSpinner />
                    ) : (
                      <IconButton
                        roomy
                        danger
                        label={t("Revoke token")}
                        icon={Trash2}
                        onClick={() => void revoke(token.id)}
                      />
                    )}
                  </div>
                ))
              )}
            </div>
            <button
              type="button"
              className={buttonClass({ variant: "secondary", size: "sm" }, "self-start")}
              onClick={() => void generateToken()}
            >
              {busy === "token" && <RowSpinner />}
              {t("Generate plugin token")}
            </button>
          </section>
        </>
      )}
      <ListSection title={t("Connection")}>
        <AppRow
          name={<span className="text-error">{t("Disconnect {{name}}", { name: t(title) })}</span>}
          line={t("Velka will stop exporting notes to {{name}}.", { name: t(title) })}
          trailing={busy === "disconnect" ? <RowSpinner /> : undefined}
          onClick={() => setConfirmDisconnect(true)}
        />
      </ListSection>
      {newToken !== null && (
        <SecretOnceDialog
          secret={newToken}
          title={t("Copy your plugin token")}
          text={t(
            "This is the only time you'll see this token. Paste it into the Velka plugin's settings in Obsidian. If you lose it, revoke it and generate a new one.",
          )}
          fieldLabel={t("Plugin token")}
          doneLabel={t("Done")}
          onDone={() => setNewToken(null)}
        />
      )}
      <ConfirmDialog
        open={confirmDisconnect}
        title={t("Disconnect {{name}}?", { name: t(title) })}
        message={t("Velka will stop exporting notes to {{name}}.", { name: t(title) })}
        confirmLabel={t("Disconnect")}
        cancelLabel={t("Cancel")}
        onConfirm={() => void disconnect()}
        onCancel={() => setConfirmDisconnect(false)}
      />
    </IntegrationPage>
  );
}
