// The notes list page's state beside the feed: the open row menu, the dialogs and the note each
// is bound to, selection mode, the "Link copied" toast, and the row actions.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useRecording } from "../../recording/RecordingProvider";
import type { FeedNote, ViewMode } from "./feed-types";
import { toggleAllSelection } from "./list-page-model";
import { useNoteRowActions } from "./use-note-row-actions";
import { useNotesFeed } from "./use-notes-feed";

export const LINK_COPIED_MS = 2000;

/** A flag that clears itself `ms` after each `show`. */
function useTransientFlag(ms: number): [boolean, () => void] {
  const [visible, setVisible] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const show = () => {
    clearTimeout(timer.current);
    setVisible(true);
    timer.current = setTimeout(() => setVisible(false), ms);
  };
  return [visible, show];
}

function useSelection() {
  const [selecting, setSelecting] = useState(false);
  const [selection, setSelection] = useState<ReadonlySet<string>>(new Set());
  return {
    selecting,
    selection,
    enter: () => {
      setSelection(new Set());
      setSelecting(true);
    },
    leave: () => {
      setSelecting(false);
      setSelection(new Set());
    },
    toggle: (id: string) =>
      setSelection((current) => {
        const next = new Set(current);
        if (!next.delete(id)) next.add(id);
        return next;
      }),
    toggleAll: (visibleIds: readonly string[]) =>
      setSelection((current) => toggleAllSelection(current, visibleIds)),
  };
}

export function useNotesListPage() {
  const recording = useRecording();
  const feed = useNotesFeed({ overlayVisible: recording.overlayVisible });
  const { store } = feed;
  const actions = useNoteRowActions(store);
  const selection = useSelection();
  const [openMenuNoteId, setOpenMenuNoteId] = useState<string | null>(null);
  const [deleteNoteId, setDeleteNoteId] = useState<string | null>(null);
  const [renameNoteId, setRenameNoteId] = useState<string | null>(null);
  const [labelsNoteId, setLabelsNoteId] = useState<string | null>(null);
  const [shareNoteId, setShareNoteId] = useState<string | null>(null);
  const [datePickerOpen, setDatePickerOpen] = useState(false);
  const [labelFilterOpen, setLabelFilterOpen] = useState(false);
  const [labelManagerOpen, setLabelManagerOpen] = useState(false);
  const [linkCopiedVisible, showLinkCopied] = useTransientFlag(LINK_COPIED_MS);

  /** The notes on show, search results first: the dialogs bound to a note follow it here. */
  const notesOnShow = useMemo(() => {
    const byId = new Map<string, FeedNote>();
    for (const note of [...(feed.searchResults ?? []), ...feed.notes]) {
      if (!byId.has(note.id)) byId.set(note.id, note);
    }
    return byId;
  }, [feed.searchResults, feed.notes]);
  const closeMenu = useCallback(() => setOpenMenuNoteId(null), []);
  const noteOnShow = (id: string | null) => (id === null ? null : (notesOnShow.get(id) ?? null));

  return {
    recording,
    feed,
    actions,
    selection: {
      ...selection,
      enter: () => {
        selection.enter();
        setOpenMenuNoteId(null);
      },
      toggleAll: () => selection.toggleAll(feed.visibleNotes.map((note) => note.id)),
    },
    setViewMode: (viewMode: ViewMode) => {
      selection.leave();
      store.setViewMode(viewMode);
    },
    menu: { openNoteId: openMenuNoteId, setOpenNoteId: setOpenMenuNoteId, close: closeMenu },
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
