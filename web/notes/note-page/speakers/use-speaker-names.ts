// The note page's speaker names: the labels map of the open note, the naming target, the "Label
// speakers" dialog and the sample clip playing through the page's player.
import { useCallback, useMemo, useRef, useState, type RefObject } from "react";
import { seekMedia } from "../../audio/media-element";
import { speakerName } from "../note-records";
import {
  applySpeakerName,
  speakerNamesInUse,
  type SpeakerClip,
  type SpeakerLabels,
  type SpeakerUtterance,
} from "./speaker-model";
import { enrollVoiceProfile, writeSpeakerLabels } from "./speaker-service";

export const SPEAKER_NAME_SAVE_FAILED = "Couldn't save the speaker name.";
const NO_LABELS: SpeakerLabels = {};

export interface SpeakerNamesOptions {
  noteId: string | null;
  /** The note's `speaker_labels` as read when it was opened. */
  initialLabels: SpeakerLabels | null | undefined;
  utterances: readonly SpeakerUtterance[] | null | undefined;
  /** The page's player element. */
  audioRef: RefObject<HTMLAudioElement | null>;
  /** Whether a single recording can play (clips play only then). */
  singlePlayable: boolean;
  /** Shows a failure (the page's error toast). */
  onError: (text: string) => void;
}

export interface NamingTarget {
  speaker: string;
  index: number;
  name: string;
}

export function useSpeakerNames({
  noteId,
  initialLabels,
  utterances,
  audioRef,
  singlePlayable,
  onError,
}: SpeakerNamesOptions) {
  const [held, setHeld] = useState<{ noteId: string | null; labels: SpeakerLabels } | null>(null);
  const [target, setTarget] = useState<NamingTarget | null>(null);
  const [labelDialogOpen, setLabelDialogOpen] = useState(false);
  const [playingClipId, setPlayingClipId] = useState<string | null>(null);
  const stopAt = useRef<number | null>(null);
  // The map is taken from the note when it opens, and only replaced by namings after that.
  const labels = useMemo(
    () => (held && held.noteId === noteId ? held.labels : (initialLabels ?? NO_LABELS)),
    [held, noteId, initialLabels],
  );
  const displayName = useCallback(
    (speaker: string, index: number) => speakerName(labels, speaker, index),
    [labels],
  );
  const names = useMemo(
    () => speakerNamesInUse(utterances, displayName),
    [utterances, displayName],
  );

  const stopClip = () => {
    stopAt.current = null;
    setPlayingClipId(null);
  };

  return {
    labels,
    displayName,
    /** The shown names in order of first appearance ("Label speakers" shows while any). */
    names,
    target,
    labelDialogOpen,
    playingClipId,
    openLabelDialog: () => setLabelDialogOpen(true),
    /** Closes "Label speakers", stopping a clip that plays. */
    closeLabelDialog: () => {
      if (playingClipId !== null) {
        audioRef.current?.pause();
        stopClip();
      }
      setLabelDialogOpen(false);
    },
    /** Opens the naming dialog for utterance `index` of raw label `speaker`. */
    openNaming: (speaker: string, index: number) =>
      setTarget({ speaker, index, name: displayName(speaker, index) }),
    closeNaming: () => setTarget(null),
    /** The naming dialog's answer: shown at once, then stored; a refused write puts the names
     *  back and says so. Naming all utterances also teaches the service the voice. */
    saveName: async (name: string, applyToAll: boolean) => {
      if (!target || !noteId) return;
      const previous = labels;
      const next = applySpeakerName(labels, target.speaker, target.index, name, applyToAll);
      setHeld({ noteId, labels: next });
      setTarget(null);
      const stored = writeSpeakerLabels(noteId, next);
      if (applyToAll) enrollVoiceProfile(noteId, target.speaker, name);
      if (await stored) return;
      setHeld((current) =>
        current?.noteId === noteId && current.labels === next
          ? { noteId, labels: previous }
          : current,
      );
      onError(SPEAKER_NAME_SAVE_FAILED);
    },
    /** Plays a clip, or stops it when it is the one playing. */
    toggleClip: (clip: SpeakerClip) => {
      const element = audioRef.current;
      if (!singlePlayable || !element) return;
      if (playingClipId === clip.id) {
        element.pause();
        stopClip();
        return;
      }
      stopAt.current = null;
      setPlayingClipId(clip.id);
      stopAt.current = Math.max(clip.start, clip.end);
      seekMedia(element, clip.start, true);
    },
    /** First in the player's time handler: stops a clip that reached its end. */
    checkClipEnd: (playerTime: number) => {
      if (stopAt.current === null || playerTime < stopAt.current) return;
      stopClip();
      audioRef.current?.pause();
    },
    /** The audio ended: no clip plays any more. */
    clearClip: stopClip,
  };
}
