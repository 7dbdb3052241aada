// "/notion": Notion, Obsidian and Slack for note export: connecting each (Notion and Slack
// through the browser sign-in, Obsidian at once) and opening a connected one's set-up.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { useNavigate } from "react-router";
import { useAuth } from "../../platform/auth/AuthProvider";
import { NOTE_EXPORT_OAUTH_CALLBACK } from "../../platform/auth/deep-link-handler";
import type { NotesExportCallback } from "../../platform/auth/deep-link-parsing";
import { ConfirmDialog } from "../../platform/ui/ConfirmDialog";
import { ContentSpinner } from "../../platform/ui/Spinner";
import { useLoadFor } from "../shared/use-load-for";
import {
  AppIcon,
  AppRow,
  IntegrationPage,
  ListSection,
  openSignInPage,
  PageHead,
  RowMark,
  useWindowEvent,
} from "./integration-parts";
import {
  NOTES_APPS,
  notesExportService,
  obsidianFolderOf,
  type ExportConnection,
  type NotesAppId,
} from "./notes-export-service";

/** The sign-in codes this page has used, for as long as the web page lives. */
const handledExportCodes = new Set<string>();

type Connections = Record<NotesAppId, ExportConnection | null>;

const NO_CONNECTIONS: Connections = { notion: null, obsidian: null, slack: null };

async function loadConnections(): Promise<Connections> {
  const [notion, obsidian, slack] = await Promise.all(
    NOTES_APPS.map(({ id }) => notesExportService.getExportConnection(id)),
  );
  return { notion, obsidian, slack };
}

export function NotesAppsPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const { user } = useAuth();
  const [connections, setConnections] = useState<Connections>(NO_CONNECTIONS);
  const [loading, setLoading] = useState(true);
  const [busy, setBusy] = useState<Partial<Record<NotesAppId, boolean>>>({});
  const [askAutoSync, setAskAutoSync] = useState(false);

  const mark = (id: NotesAppId, on: boolean) => setBusy((before) => ({ ...before, [id]: on }));
  const keep = (id: NotesAppId, connection: ExportConnection | null) =>
    setConnections((before) => ({ ...before, [id]: connection }));

  useLoadFor(user?.id, loadConnections, (loaded) => {
    setConnections(loaded);
    setLoading(false);
  });

  useWindowEvent<NotesExportCallback>(NOTE_EXPORT_OAUTH_CALLBACK, ({ provider, code }) => {
    if (handledExportCodes.has(code)) return;
    handledExportCodes.add(code);
    const id: NotesAppId = provider === "slack" ? "slack" : "notion";
    mark(id, true);
    void notesExportService
      .connectExportWithCode(provider || "notion", code)
      .then(({ connection, error }) => {
        mark(id, false);
        if (error || !connection) {
          alert(error?.message || t("Couldn't connect. Please try again."));
          return;
        }
        keep(id, connection);
        if (id === "slack") void navigate("/notion/slack");
        else if (connection.target_id) setAskAutoSync(true);
      });
  });

  const connectObsidian = async () => {
    if (busy.obsidian) return;
    mark("obsidian", true);
    const { connection, error } = await notesExportService.connectObsidian();
    mark("obsidian", false);
    if (error || !connection) {
      alert(error?.message || t("Couldn't connect. Please try again."));
      return;
    }
    keep("obsidian", connection);
    void navigate("/notion/obsidian");
  };

  const open = async (id: NotesAppId) => {
    if (connections[id]) {
      void navigate(`/notion/${id}`);
      return;
    }
    if (id === "obsidian") {
      await connectObsidian();
      return;
    }
    mark(id, true);
    if (!(await openSignInPage(notesExportService.buildExportAuthUrl(id)))) {
      mark(id, false);
      alert(t("Couldn't open the sign-in page."));
    }
  };

  const turnOnAutoSync = async () => {
    setAskAutoSync(false);
    const notion = connections.notion;
    if (!notion) return;
    const { connection, error } = await notesExportService.setExportAutoSync(notion.id, true);
    if (error) {
      alert(error.message);
      return;
    }
    if (connection) keep("notion", connection);
    else setConnections(await loadConnections());
  };

  const connectedLine = (id: NotesAppId, connection: ExportConnection) => {
    const name =
      (id === "obsidian" && obsidianFolderOf(connection)) || connection.target_name || "";
    return name ? t("Connected · {{name}}", { name }) : t("Connected");
  };

  return (
    <IntegrationPage page="NotesAppsPage">
      <PageHead
        back={t("Settings")}
        backTo="/settings"
        title={t("Notes Management")}
        line={t(
          "Connect Notion, Obsidian, or Slack to sync your notes and summaries with one click.",
        )}
      />
      {loading ? (
        <ContentSpinner />
      ) : (
        <ListSection title={t("Notes apps")}>
          {NOTES_APPS.map(({ id, name, line }) => {
            const connection = connections[id];
            return (
              <AppRow
                key={id}
                icon={<AppIcon file={`${id}-icon.png`} name={t(name)} />}
                name={t(name)}
                line={connection ? connectedLine(id, connection) : t(line)}
                trailing={<RowMark busy={busy[id] === true} connected={connection !== null} />}
                onClick={() => void open(id)}
              />
            );
          })}
        </ListSection>
      )}
      <ConfirmDialog
        open={askAutoSync}
        variant="default"
        title={t("Auto-sync to {{name}}?", { name: "Notion" })}
        message={t(
          "New notes will sync to {{name}} automatically once they finish processing. You can change this anytime.",
          { name: "Notion" },
        )}
        confirmLabel={t("Turn On Auto-Sync")}
        cancelLabel={t("Not Now")}
        onConfirm={() => void turnOnAutoSync()}
        onCancel={() => setAskAutoSync(false)}
      />
    </IntegrationPage>
  );
}
