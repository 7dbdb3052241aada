// The note menu's state and its three flows: sharing by e-mail, syncing to the user's notes
// applications (alerts report the outcome) and deleting the note.
import { useCallback, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { useNavigate } from "react-router";
import {
  notesAppName,
  notesExportService,
  type ExportConnection,
} from "../../account/integrations/notes-export-service";
import { useToast } from "../../platform/providers/ToastProvider";
import { exportFailureText, openExportedPage } from "../export/export-report";
import { deleteNote } from "../services/note-deletion";

export const NOTE_DELETE_FAILED = "Couldn't delete the note.";
export const LINK_COPIED_MS = 2000;

export function useNoteMenu(noteId: string | null) {
  const { t } = useTranslation();
  const toast = useToast();
  const navigate = useNavigate();
  const [menuOpen, setMenuOpen] = useState(false);
  const [share, setShare] = useState<{ prefill: boolean } | null>(null);
  const [linkCopied, setLinkCopied] = useState(false);
  const [syncing, setSyncing] = useState(false);
  const [chooser, setChooser] = useState<ExportConnection[] | null>(null);
  const [askDelete, setAskDelete] = useState(false);
  const [askRetranscribe, setAskRetranscribe] = useState(false);
  const syncRunning = useRef(false);

  const syncTo = useCallback(
    async (connection: ExportConnection) => {
      if (syncRunning.current || !noteId) return;
      setChooser(null);
      syncRunning.current = true;
      setSyncing(true);
      try {
        const name = notesAppName(connection.provider) ?? t("your notes app");
        const outcome = await notesExportService.exportNotesToApp(connection, [noteId]);
        const failure = exportFailureText(outcome);
        if (failure) window.alert(t(failure));
        else if (!openExportedPage(connection.provider, outcome)) {
          window.alert(t("Synced to {{name}}", { name }));
        }
      } finally {
        syncRunning.current = false;
        setSyncing(false);
      }
    },
    [noteId, t],
  );

  const startSync = useCallback(async () => {
    if (syncRunning.current) return;
    const connections = await notesExportService.listExportConnections();
    if (connections.length === 0) void navigate("/notion");
    else if (connections.length === 1) await syncTo(connections[0]);
    else setChooser(connections);
  }, [navigate, syncTo]);

  const confirmDelete = useCallback(async () => {
    if (!noteId) return;
    const { error } = await deleteNote(noteId);
    setAskDelete(false);
    if (error) toast.error(t(NOTE_DELETE_FAILED));
    else void navigate("/");
  }, [noteId, navigate, toast, t]);

  const showLinkCopied = useCallback(() => {
    setLinkCopied(true);
    setTimeout(() => setLinkCopied(false), LINK_COPIED_MS);
  }, []);

  return {
    menuOpen,
    setMenuOpen,
    share,
    openShare: (prefill: boolean) => setShare({ prefill }),
    closeShare: () => setShare(null),
    linkCopied,
    showLinkCopied,
    syncing,
    startSync,
    syncTo,
    chooser,
    closeChooser: () => setChooser(null),
    addAnotherApp: () => {
      setChooser(null);
      void navigate("/notion");
    },
    askDelete,
    setAskDelete,
    confirmDelete,
    askRetranscribe,
    setAskRetranscribe,
  };
}

export type NoteMenuState = ReturnType<typeof useNoteMenu>;
