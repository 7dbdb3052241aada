// The note page's audio: the prepared sources of the open note, the merged part playing, seeking
// to a time of the note (across parts, applied when the part's player is ready), and the player's
// time as a time of the note. Object URLs are released when another note opens and on leaving.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import {
  locateNoteTime,
  prepareNoteAudio,
  releaseObjectUrls,
  segmentOffsets,
  type NoteAudioSource,
  type PreparedAudio,
} from "./audio-sources";
import { seekMedia } from "../../audio/media-element";

const NOTHING: PreparedAudio = { url: null, durationSec: null, segments: [], error: null };

export function useNoteAudio(note: NoteAudioSource | null) {
  const audioRef = useRef<HTMLAudioElement>(null);
  const [prepared, setPrepared] = useState<{ noteId: string; audio: PreparedAudio } | null>(null);
  const [current, setCurrent] = useState({ noteId: "", index: 0 });
  const [urlDropped, setUrlDropped] = useState<string | null>(null);
  const pendingSeek = useRef<number | null>(null);
  const noteId = note?.id ?? null;
  const audioKey = note ? JSON.stringify([note.audio_file_ids, note.audio_files?.id]) : "";

  useEffect(() => {
    if (!note) return;
    const objectUrls = new Set<string>();
    let open = true;
    pendingSeek.current = null;
    void prepareNoteAudio(note, objectUrls).then((audio) => {
      if (open) setPrepared({ noteId: note.id, audio });
      else releaseObjectUrls(objectUrls);
    });
    return () => {
      open = false;
      releaseObjectUrls(objectUrls);
    };
    // The sources change only with the note or its recordings.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [noteId, audioKey]);

  const audio = prepared && prepared.noteId === noteId ? prepared.audio : NOTHING;
  const segments = audio.segments;
  const index = current.noteId === noteId ? current.index : 0;
  const offsets = useMemo(() => segmentOffsets(segments), [segments]);
  const url = audio.url && audio.url !== urlDropped ? audio.url : null;
  const singlePlayable = Boolean(url) && !note?.audio_files?.audio_deleted && segments.length <= 1;

  const playAt = (seconds: number) => {
    const element = audioRef.current;
    if (!element) return;
    // Before the element has read the stream's start, the player's ready handler plays it.
    if (element.readyState < HTMLMediaElement.HAVE_METADATA) {
      pendingSeek.current = seconds;
      return;
    }
    seekMedia(element, seconds, true);
  };

  /** Plays from time t of the note. */
  const seekTo = (t: number) => {
    if (segments.length <= 1) return playAt(t);
    const target = locateNoteTime(t, offsets);
    if (target.index === index) return playAt(target.local);
    pendingSeek.current = target.local;
    setCurrent({ noteId: noteId ?? "", index: target.index });
  };

  return {
    audioRef,
    /** The open note's audio has been prepared (the page waits for it). */
    prepared: Boolean(noteId) && prepared?.noteId === noteId,
    /** The playback address of a single recording. */
    url,
    /** Its length as recorded. */
    durationSec: audio.durationSec,
    /** The text to show when audio could not be prepared. */
    error: audio.error,
    segments,
    currentIndex: index,
    /** A single recording can play. */
    singlePlayable,
    /** Transcript times can be played. */
    timestampsPlayable: singlePlayable || segments.length > 1,
    seekTo,
    /** The player's time p as a time of the note. */
    toNoteTime: (p: number) => (segments.length <= 1 ? p : (offsets[index] ?? 0) + p),
    /** Makes part i current (its player is made anew) and drops a pending seek. */
    selectSegment: (i: number) => {
      pendingSeek.current = null;
      setCurrent({ noteId: noteId ?? "", index: i });
    },
    /** The player's ready handler: applies a pending seek. */
    onPlayerReady: useCallback(() => {
      const pending = pendingSeek.current;
      if (pending === null) return;
      pendingSeek.current = null;
      const element = audioRef.current;
      if (element) seekMedia(element, pending, true);
    }, []),
    /** After the audio was deleted: nothing plays any more. */
    dropPlaybackUrl: () => setUrlDropped(audio.url),
  };
}
