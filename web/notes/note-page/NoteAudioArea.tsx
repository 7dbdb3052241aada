// The audio area at the top of the Capture tab: the parts of a merged note with the current
// part's player, a note whose audio was deleted, the single recording's player, or the error of
// preparing it.
import { AlertCircle, FileX, Layers } from "lucide-react";
import { useTranslation } from "react-i18next";
import { joinClassNames } from "../../platform/ui/classes";
import { AudioPlayer } from "./player/AudioPlayer";
import type { NoteMedia } from "./use-note-media";

export interface NoteAudioAreaProps {
  media: NoteMedia;
  /** The player's time handler (the transcript follows it). */
  onTimeUpdate: (seconds: number) => void;
  onEnded: () => void;
}

const mutedRow = "flex items-center gap-2 rounded-lg px-3 py-2 text-sm text-foreground-secondary";

export function NoteAudioArea({ media, onTimeUpdate, onEnded }: NoteAudioAreaProps) {
  const { t } = useTranslation();
  const { audio, crop } = media;
  const deleted = Boolean(media.note?.audio_files?.audio_deleted);
  if (audio.segments.length > 1) {
    const current = audio.segments[audio.currentIndex];
    return (
      <div className="flex flex-col gap-2" data-testid="merged-audio">
        <div className="flex items-center gap-2 text-xs text-foreground-secondary">
          <Layers size={14} aria-hidden="true" />
          <span className="flex-1">
            {t("Merged from {{count}} recordings", { count: audio.segments.length })}
          </span>
          {audio.segments.map((segment, index) => (
            <button
              key={segment.id}
              type="button"
              title={segment.label}
              aria-pressed={index === audio.currentIndex}
              className={joinClassNames(
                "flex size-6 items-center justify-center rounded-full border border-border text-xs",
                index === audio.currentIndex && "bg-foreground text-background",
              )}
              onClick={() => audio.selectSegment(index)}
            >
              {index + 1}
            </button>
          ))}
        </div>
        <AudioPlayer
          key={current.id}
          src={current.url}
          audioRef={audio.audioRef}
          durationSec={current.durationSec}
          onTimeUpdate={onTimeUpdate}
          onEnded={onEnded}
          onReady={audio.onPlayerReady}
        />
      </div>
    );
  }
  if (deleted) {
    return (
      <div className={mutedRow}>
        <FileX size={16} aria-hidden="true" />
        {t("Audio file has been deleted")}
      </div>
    );
  }
  if (audio.url) {
    return (
      <AudioPlayer
        src={audio.url}
        audioRef={audio.audioRef}
        durationSec={audio.durationSec}
        onTimeUpdate={onTimeUpdate}
        onEnded={onEnded}
        onReady={audio.onPlayerReady}
        onCrop={crop.offered ? () => void crop.open() : undefined}
        cropBusy={crop.fetching}
      />
    );
  }
  if (audio.error) {
    return (
      <div className={mutedRow}>
        <AlertCircle size={16} aria-hidden="true" />
        {audio.error}
      </div>
    );
  }
  return null;
}
