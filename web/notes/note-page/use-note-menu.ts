// The note menu's state and its three flows: sharing by e-mail, syncing to the user's notes
// applications (alerts report the outcome) and deleting the note.
import { useCallback, useState } from "react";
import { useTranslation } from "react-i18next";
import { useNavigate } from "react-router";
import { useToast } from "../../platform/providers/ToastProvider";
import { useNotesSync } from "../export/use-notes-sync";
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
  const [askDelete, setAskDelete] = useState(false);
  const [askRetranscribe, setAskRetranscribe] = useState(false);
  const sync = useNotesSync({ confirmOneNote: true });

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
    syncing: sync.exporting,
    startSync: () => sync.syncNotes(noteId ? [noteId] : []),
    syncChooser: sync.chooser,
    askDelete,
    setAskDelete,
    confirmDelete,
    askRetranscribe,
    setAskRetranscribe,
  };
}

export type NoteMenuState = ReturnType<typeof useNoteMenu>;
