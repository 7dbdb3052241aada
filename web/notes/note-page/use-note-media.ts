// The note page's audio and transcript wiring: the prepared audio, the structured transcript,
// speaker names, the menu's audio actions and the crop.
import { useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { useToast } from "../../platform/providers/ToastProvider";
import { speakerLabelMap, structuredUtterances, type Note } from "./note-records";
import { useAudioActions } from "./player/audio-actions";
import { useNoteAudio } from "./player/use-note-audio";
import type { SpeakerLabels } from "./speakers/speaker-model";
import { useSpeakerNames } from "./speakers/use-speaker-names";
import { useCropFlow } from "./use-crop-flow";
import type { NotePageState } from "./use-note-page";

/** The held note with its audio file marked deleted. */
const withAudioDeleted = (note: Note | null): Note | null =>
  note?.audio_files ? { ...note, audio_files: { ...note.audio_files, audio_deleted: true } } : note;

/** The speaker names as read when the note was opened; a later change of the row does not
 *  replace them. */
function useOpenedLabels(note: Note | null): SpeakerLabels | null {
  const [opened, setOpened] = useState<{ id: string; labels: SpeakerLabels } | null>(null);
  if (note && opened?.id !== note.id) {
    const labels = speakerLabelMap(note.speaker_labels);
    setOpened({ id: note.id, labels });
    return labels;
  }
  return note ? (opened?.labels ?? null) : null;
}

export function useNoteMedia(page: Pick<NotePageState, "note" | "setNote">) {
  const { t } = useTranslation();
  const toast = useToast();
  const { note, setNote } = page;
  const audio = useNoteAudio(note);
  const utterances = useMemo(
    () => structuredUtterances(note?.transcript_json),
    [note?.transcript_json],
  );
  const openedLabels = useOpenedLabels(note);
  const speakers = useSpeakerNames({
    noteId: note?.id ?? null,
    initialLabels: openedLabels,
    utterances,
    audioRef: audio.audioRef,
    singlePlayable: audio.singlePlayable,
    onError: (text) => toast.error(t(text)),
  });
  const { dropPlaybackUrl } = audio;
  const audioActions = useAudioActions(note, () => {
    dropPlaybackUrl();
    setNote(withAudioDeleted);
  });
  const crop = useCropFlow(note);
  return { note, audio, utterances, speakers, audioActions, crop };
}

export type NoteMedia = ReturnType<typeof useNoteMedia>;
