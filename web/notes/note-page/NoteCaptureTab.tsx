// The Capture tab of the note page: the audio area, then the markers and the transcript that
// follows the playback. The note time lives here, so that playback redraws only this tab.
import { useCallback, useLayoutEffect, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { CaptureTab } from "./capture/CaptureTab";
import { NoteAudioArea } from "./NoteAudioArea";
import type { NotePageState } from "./use-note-page";
import type { NoteMedia } from "./use-note-media";

/** A function of stable identity that calls the latest `handler`, so that the transcript's
 *  entries are not laid out again on every render of the page. */
function useStableHandler<A extends unknown[]>(handler: (...args: A) => void) {
  const latest = useRef(handler);
  useLayoutEffect(() => {
    latest.current = handler;
  });
  return useCallback((...args: A) => latest.current(...args), []);
}

export function NoteCaptureTab({ page, media }: { page: NotePageState; media: NoteMedia }) {
  const navigate = useNavigate();
  const { audio, speakers, note } = media;
  const [currentTime, setCurrentTime] = useState<number | null>(null);
  const onTimeUpdate = useStableHandler((seconds: number) => {
    speakers.checkClipEnd(seconds);
    setCurrentTime(audio.toNoteTime(seconds));
  });
  const onEnded = useStableHandler(() => {
    speakers.clearClip();
    setCurrentTime(null);
  });
  const onSeek = useStableHandler(audio.seekTo);
  const onSpeakerClick = useStableHandler(speakers.openNaming);
  if (!note) return null;
  return (
    <div className="flex h-full min-h-0 flex-col px-4 pt-3">
      <CaptureTab
        transcript={note.transcript}
        utterances={media.utterances}
        markers={page.markers}
        status={page.status}
        sourceNoteId={note.source_note_id}
        currentTime={currentTime}
        timestampsPlayable={audio.timestampsPlayable}
        displayName={speakers.displayName}
        speakerNames={speakers.names}
        onSeek={onSeek}
        onSpeakerClick={onSpeakerClick}
        onLabelSpeakers={speakers.openLabelDialog}
        onGenerateNotes={() => void page.generateNotes()}
        onOpenShare={(token) => void navigate(`/shared/${token}`)}
        audioArea={<NoteAudioArea media={media} onTimeUpdate={onTimeUpdate} onEnded={onEnded} />}
      />
    </div>
  );
}
