// "Label speakers": each speaker once with up to three passages to play, and the way into naming.
import { Pause, Pencil, Play } from "lucide-react";
import { useMemo } from "react";
import { useTranslation } from "react-i18next";
import { Dialog } from "../../../platform/ui/Dialog";
import {
  formatClipTime,
  pickSpeakerClips,
  type SpeakerClip,
  type SpeakerUtterance,
} from "./speaker-model";

export interface LabelSpeakersDialogProps {
  /** The structured transcript's utterances, or none. */
  utterances: readonly SpeakerUtterance[] | null | undefined;
  /** The name shown for a raw label at an utterance index. */
  displayName: (speaker: string, index: number) => string;
  /** Whether clips can be played (a single recording is playable). */
  audioAvailable: boolean;
  /** The id of the clip playing, or none. */
  playingClipId: string | null;
  /** Plays a clip, or stops it when it is the one playing. */
  onToggleClip: (clip: SpeakerClip) => void;
  /** Names the speaker: its raw label and first utterance index. */
  onEditSpeaker: (speaker: string, firstIndex: number) => void;
  /** Closes the dialog (the page stops a playing clip first). */
  onClose: () => void;
}

export function LabelSpeakersDialog({
  utterances,
  displayName,
  audioAvailable,
  playingClipId,
  onToggleClip,
  onEditSpeaker,
  onClose,
}: LabelSpeakersDialogProps) {
  const { t } = useTranslation();
  const groups = useMemo(() => pickSpeakerClips(utterances), [utterances]);
  return (
    <Dialog
      title={t("Label speakers")}
      onBackdrop={onClose}
      onClose={onClose}
      onEscape={onClose}
      className="max-h-[80vh]"
    >
      {!audioAvailable && (
        <p className="mb-3 text-sm text-foreground-secondary">{t("Audio not available")}</p>
      )}
      {groups.length === 0 && (
        <p className="text-sm text-foreground-secondary">
          {t("No speakers on this transcript yet.")}
        </p>
      )}
      {groups.map((group) => (
        <section key={group.key} className="mb-4">
          <button
            type="button"
            className="mb-1.5 flex items-center gap-1.5 text-sm font-semibold"
            onClick={() => onEditSpeaker(group.key, group.firstIndex)}
          >
            {displayName(group.key, group.firstIndex)}
            <Pencil size={13} aria-hidden="true" />
          </button>
          <ul className="divide-y divide-border rounded-xl border border-border">
            {group.clips.map((clip) => {
              const playing = clip.id === playingClipId;
              return (
                <li key={clip.id} className="flex items-start gap-2 px-3 py-2 text-sm">
                  <span className="font-mono text-xs text-foreground-secondary">
                    {formatClipTime(clip.start)}
                  </span>
                  <span className="min-w-0 flex-1">{clip.text}</span>
                  {audioAvailable && (
                    <button
                      type="button"
                      aria-label={playing ? t("Pause clip") : t("Play clip")}
                      className="flex size-7 shrink-0 items-center justify-center rounded-full bg-background-secondary"
                      onClick={() => onToggleClip(clip)}
                    >
                      {playing ? (
                        <Pause size={13} aria-hidden="true" />
                      ) : (
                        <Play size={13} aria-hidden="true" />
                      )}
                    </button>
                  )}
                </li>
              );
            })}
          </ul>
        </section>
      ))}
    </Dialog>
  );
}
