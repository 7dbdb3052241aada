// The sync of notes to the user's notes applications, shared by the notes list (bulk bar and each
// row's "Sync") and the note page's menu: no connection opens the notes-applications page, one is
// pushed to at once, several wait in the "Sync to…" chooser.
import { useCallback, useRef, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { useNavigate } from "react-router";
import {
  notesAppName,
  notesExportService,
  type ExportConnection,
} from "../../account/integrations/notes-export-service";
import { SyncChooser } from "./SyncChooser";
import { exportFailureText, openExportedPage, SYNC_FAILED } from "./export-report";

export const NOTES_APPS_ROUTE = "/notion";
export const OBSIDIAN_ONE_AT_A_TIME = "Obsidian exports one note at a time.";

/** The connections and notes waiting in the chooser. */
interface SyncChoice {
  connections: ExportConnection[];
  noteIds: string[];
}

export interface NotesSync {
  /** Syncs the notes; resolves when the first stage is done (pushed, page opened or chooser
   *  shown). Nothing happens for no notes or while a sync runs. The same function for the
   *  hook's life, so that rows handed it skip drawing. */
  syncNotes: (noteIds: readonly string[]) => Promise<void>;
  /** Pushes the notes to one connection and reports the outcome in an alert. */
  pushNotesToConnection: (
    connection: ExportConnection,
    noteIds: readonly string[],
  ) => Promise<void>;
  /** True while a push runs. */
  exporting: boolean;
  /** The "Sync to…" chooser while one waits, else null: render it once, anywhere. */
  chooser: ReactNode;
}

export interface NotesSyncOptions {
  /** Says "Synced to {{name}}" when one note went through and no page of it was opened. */
  confirmOneNote?: boolean;
}

export function useNotesSync({ confirmOneNote = false }: NotesSyncOptions = {}): NotesSync {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const running = useRef(false);
  const [exporting, setExporting] = useState(false);
  const [choice, setChoice] = useState<SyncChoice | null>(null);

  const pushNotesToConnection = useCallback(
    async (connection: ExportConnection, noteIds: readonly string[]) => {
      setChoice(null);
      if (noteIds.length === 0 || running.current) return;
      if (connection.provider === "obsidian" && noteIds.length > 1) {
        window.alert(t(OBSIDIAN_ONE_AT_A_TIME));
        return;
      }
      running.current = true;
      setExporting(true);
      try {
        const outcome = await notesExportService.exportNotesToApp(connection, noteIds);
        const failure = exportFailureText(outcome);
        if (failure !== null) window.alert(t(failure));
        else if (outcome.total === 1) {
          if (!openExportedPage(connection.provider, outcome) && confirmOneNote) {
            const name = notesAppName(connection.provider) ?? t("your notes app");
            window.alert(t("Synced to {{name}}", { name }));
          }
        } else if (outcome.succeeded < outcome.total) {
          // Shown as written in every language.
          window.alert(`Synced ${outcome.succeeded} of ${outcome.total} notes`);
        }
      } catch (error) {
        console.error("[sync] export failed:", error);
        window.alert(t(SYNC_FAILED));
      } finally {
        running.current = false;
        setExporting(false);
      }
    },
    [t, confirmOneNote],
  );

  const syncNotes = useCallback(
    async (noteIds: readonly string[]) => {
      if (noteIds.length === 0 || running.current) return;
      const connections = await notesExportService.listExportConnections().catch(() => []);
      if (connections.length === 0) navigate(NOTES_APPS_ROUTE);
      else if (connections.length === 1) await pushNotesToConnection(connections[0], noteIds);
      else setChoice({ connections, noteIds: [...noteIds] });
    },
    [navigate, pushNotesToConnection],
  );

  const chooser = choice && (
    <SyncChooser
      connections={choice.connections}
      onChoose={(connection) => void pushNotesToConnection(connection, choice.noteIds)}
      onAddAnother={() => {
        setChoice(null);
        navigate(NOTES_APPS_ROUTE);
      }}
      onClose={() => setChoice(null)}
    />
  );

  return { syncNotes, pushNotesToConnection, exporting, chooser };
}
