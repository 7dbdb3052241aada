// The note menu's "Download Audio" and "Delete Audio": the audio saved to a file the user picks,
// and the stored recording removed while the note and its transcript stay.
import { useState } from "react";
import type { FeedAudioFile } from "../../list/feed-types";
import { AUDIO_DOWNLOAD_FAILED, fetchNoteAudioBytes } from "../../audio/note-audio";
import { audioFileBaseName, saveAudioToFile } from "../../audio/save-audio";
import { deleteNoteAudio } from "../../services/note-deletion";

/** What the audio actions need of the note. */
export interface AudioActionNote {
  id: string;
  title?: string | null;
  audio_files?: FeedAudioFile | null;
}

export interface AudioActionDeps {
  save?: typeof saveAudioToFile;
  deleteAudio?: typeof deleteNoteAudio;
  alert?: (message: string) => void;
}

/** Whether the menu offers the two actions: the note's audio file is there and not deleted. */
export function audioActionsOffered(note: AudioActionNote | null | undefined): boolean {
  return Boolean(note?.audio_files) && !note?.audio_files?.audio_deleted;
}

/** Downloads the note's audio (device audio wrapped into Ogg) and saves it where the user picks;
 *  a failure is shown in an alert. */
export async function downloadNoteAudio(
  note: AudioActionNote,
  { save = saveAudioToFile, alert = (text) => window.alert(text) }: AudioActionDeps = {},
): Promise<void> {
  if (!note.audio_files) return;
  try {
    const bytes = await fetchNoteAudioBytes(note.audio_files);
    await save(bytes, audioFileBaseName(note.title));
  } catch (error) {
    alert((error instanceof Error && error.message) || AUDIO_DOWNLOAD_FAILED);
  }
}

/** Deletes the note's stored recording; answers whether it went. A refusal (another note uses
 *  the recording, say) is logged and shown in an alert. */
export async function deleteAudioOfNote(
  note: AudioActionNote,
  { deleteAudio = deleteNoteAudio, alert = (text) => window.alert(text) }: AudioActionDeps = {},
): Promise<boolean> {
  const audio = note.audio_files;
  if (!audio?.id) return false;
  const { error } = await deleteAudio(audio.id, audio.storage_path ?? "", note.id);
  if (error) {
    console.error("Failed to delete audio:", error);
    alert(error.message);
    return false;
  }
  return true;
}

/** The menu's two actions with their running and asking states. `onDeleted` marks the held
 *  note's audio deleted and drops its playback address. */
export function useAudioActions(
  note: AudioActionNote | null,
  onDeleted: () => void,
  deps: AudioActionDeps = {},
) {
  const [downloading, setDownloading] = useState(false);
  const [confirmingDelete, setConfirmingDelete] = useState(false);
  return {
    downloading,
    confirmingDelete,
    /** "Download Audio": nothing while a download runs. */
    download: async () => {
      if (downloading || !note?.audio_files) return;
      setDownloading(true);
      await downloadNoteAudio(note, deps);
      setDownloading(false);
    },
    askDelete: () => setConfirmingDelete(true),
    cancelDelete: () => setConfirmingDelete(false),
    /** The confirmation's "Delete Audio". */
    confirmDelete: async () => {
      if (note && (await deleteAudioOfNote(note, deps))) onDeleted();
      setConfirmingDelete(false);
    },
  };
}
