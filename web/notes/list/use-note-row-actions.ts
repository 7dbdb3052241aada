// What a note row's menu does to its note: rename, archive, unarchive, delete and download the
// audio (one download at a time).
import { useMemo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { AUDIO_DOWNLOAD_FAILED, fetchNoteAudioBytes } from "../audio/note-audio";
import { audioFileBaseName, saveAudioToFile } from "../audio/save-audio";
import { deleteNote } from "../services/note-deletion";
import type { FeedNote } from "./feed-types";
import { writeNoteTitle, writeNotesArchived } from "./note-writes";
import type { NotesFeedStore } from "./notes-feed-store";

const ignore = () => undefined;

/** Whether the note has audio that can be downloaded. */
export const hasDownloadableAudio = (note: FeedNote) =>
  !!note.audio_files && note.audio_files.audio_deleted !== true;

export function useNoteRowActions(store: NotesFeedStore) {
  const { t } = useTranslation();
  const [downloadingNoteId, setDownloadingNoteId] = useState<string | null>(null);
  const downloading = useRef(false);

  const operations = useMemo(() => {
    const setArchived = (id: string, archived: boolean) => {
      store.removeNotes([id]);
      void writeNotesArchived([id], archived).catch(ignore);
    };
    return {
      renameNote: async (id: string, text: string) => {
        const title = text.trim();
        store.setNoteTitle(id, title);
        void writeNoteTitle(id, title).catch(ignore);
      },
      archiveNote: (id: string) => setArchived(id, true),
      unarchiveNote: (id: string) => setArchived(id, false),
      /** Resolves once the service answered; the note leaves the list only when it was deleted. */
      deleteOneNote: async (id: string) => {
        const { error } = await deleteNote(id).catch((failure: unknown) => ({ error: failure }));
        if (!error) store.removeNotes([id]);
      },
      downloadNoteAudio: async (note: FeedNote) => {
        const audio = note.audio_files;
        if (!audio || !hasDownloadableAudio(note) || downloading.current) return;
        downloading.current = true;
        setDownloadingNoteId(note.id);
        try {
          const bytes = await fetchNoteAudioBytes(audio);
          await saveAudioToFile(bytes, audioFileBaseName(note.title));
        } catch (error) {
          const message = error instanceof Error && error.message ? error.message : "";
          window.alert(t(message || AUDIO_DOWNLOAD_FAILED));
        } finally {
          downloading.current = false;
          setDownloadingNoteId(null);
        }
      },
    };
  }, [store, t]);

  return { downloadingNoteId, ...operations };
}
