// The notes list page's state beside the feed: the open row menu, the dialogs and the note each
// is bound to, selection mode, the "Link copied" toast, and the row actions.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { useRecording } from "../../recording/RecordingProvider";
import { useNotesSync } from "../export/use-notes-sync";
import type { FeedNote, ViewMode } from "./feed-types";
import { toggleAllSelection } from "./list-page-model";
import { useNoteRowActions } from "./use-note-row-actions";
import { useNotesFeed } from "./use-notes-feed";

const LINK_COPIED_MS = 2000;

/** What a note row asks of the page; the same object for the page's life, so that rows whose
 *  own values did not change skip drawing. */
export interface NoteRowHandlers {
  open(id: string): void;
  toggleSelected(id: string): void;
  toggleMenu(id: string): void;
  closeMenu(): void;
  rename(id: string): void;
  editLabels(id: string): void;
  share(id: string): void;
  sync(id: string): void;
  download(note: FeedNote): void;
  archive(id: string): void;
  unarchive(id: string): void;
  askDelete(id: string): void;
}

/** A flag that clears itself `ms` after each `show`. */
function useTransientFlag(ms: number): [boolean, () => void] {
  const [visible, setVisible] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const show = useCallback(() => {
    clearTimeout(timer.current);
    setVisible(true);
    timer.current = setTimeout(() => setVisible(false), ms);
  }, [ms]);
  return [visible, show];
}

const MINUTE_MS = 60_000;

/** The time, renewed each minute: rows write their times to the minute, and the same moment
 *  for a minute lets rows whose values did not change skip drawing. */
function useMinuteClock(): Date {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const timer = setInterval(() => setNow(new Date()), MINUTE_MS);
    return () => clearInterval(timer);
  }, []);
  return now;
}

export function useNotesListPage() {
  const recording = useRecording();
  const navigate = useNavigate();
  const feed = useNotesFeed({ overlayVisible: recording.overlayVisible });
  const { store } = feed;
  const actions = useNoteRowActions(store);
  const sync = useNotesSync();
  const { syncNotes } = sync;
  const { downloadNoteAudio, archiveNote, unarchiveNote } = actions;
  const [selecting, setSelecting] = useState(false);
  const [selection, setSelection] = useState<ReadonlySet<string>>(new Set());
  const [openMenuNoteId, setOpenMenuNoteId] = useState<string | null>(null);
  const [deleteNoteId, setDeleteNoteId] = useState<string | null>(null);
  const [renameNoteId, setRenameNoteId] = useState<string | null>(null);
  const [labelsNoteId, setLabelsNoteId] = useState<string | null>(null);
  const [shareNoteId, setShareNoteId] = useState<string | null>(null);
  const [datePickerOpen, setDatePickerOpen] = useState(false);
  const [labelFilterOpen, setLabelFilterOpen] = useState(false);
  const [labelManagerOpen, setLabelManagerOpen] = useState(false);
  const [linkCopiedVisible, showLinkCopied] = useTransientFlag(LINK_COPIED_MS);
  const rowsNow = useMinuteClock();

  const rowHandlers = useMemo<NoteRowHandlers>(
    () => ({
      open: (id) => void navigate(`/notes/${id}`),
      toggleSelected: (id) =>
        setSelection((current) => {
          const next = new Set(current);
          if (!next.delete(id)) next.add(id);
          return next;
        }),
      toggleMenu: (id) => setOpenMenuNoteId((current) => (current === id ? null : id)),
      closeMenu: () => setOpenMenuNoteId(null),
      rename: setRenameNoteId,
      editLabels: setLabelsNoteId,
      share: setShareNoteId,
      sync: (id) => void syncNotes([id]),
      download: (note) => void downloadNoteAudio(note),
      archive: archiveNote,
      unarchive: unarchiveNote,
      askDelete: setDeleteNoteId,
    }),
    [navigate, syncNotes, downloadNoteAudio, archiveNote, unarchiveNote],
  );

  const leaveSelection = () => {
    setSelecting(false);
    setSelection(new Set());
  };

  /** The notes on show, search results first: the dialogs bound to a note follow it here. */
  const notesOnShow = useMemo(() => {
    const byId = new Map<string, FeedNote>();
    for (const note of [...(feed.searchResults ?? []), ...feed.notes]) {
      if (!byId.has(note.id)) byId.set(note.id, note);
    }
    return byId;
  }, [feed.searchResults, feed.notes]);
  const noteOnShow = (id: string | null) => (id === null ? null : (notesOnShow.get(id) ?? null));

  return {
    recording,
    feed,
    actions,
    rowHandlers,
    rowsNow,
    sync,
    selection: {
      selecting,
      selection,
      enter: () => {
        setSelection(new Set());
        setSelecting(true);
        setOpenMenuNoteId(null);
      },
      leave: leaveSelection,
      /** "All" / "Deselect". */
      toggleAll: () =>
        setSelection((current) =>
          toggleAllSelection(
            current,
            feed.visibleNotes.map((note) => note.id),
          ),
        ),
    },
    setViewMode: (viewMode: ViewMode) => {
      leaveSelection();
      store.setViewMode(viewMode);
    },
    openMenuNoteId,
    deleteNoteId,
    setDeleteNoteId,
    confirmDelete: async () => {
      if (deleteNoteId) await actions.deleteOneNote(deleteNoteId);
      setDeleteNoteId(null);
    },
    renameNote: noteOnShow(renameNoteId),
    setRenameNoteId,
    labelsNote: noteOnShow(labelsNoteId),
    setLabelsNoteId,
    shareNoteId,
    setShareNoteId,
    datePickerOpen,
    setDatePickerOpen,
    labelFilterOpen,
    setLabelFilterOpen,
    labelManagerOpen,
    setLabelManagerOpen,
    linkCopiedVisible,
    showLinkCopied,
  };
}

export type NotesListPageState = ReturnType<typeof useNotesListPage>;
