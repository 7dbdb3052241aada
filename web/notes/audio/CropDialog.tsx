// The crop dialog: pick a stretch of a note's audio over its waveform while the selection plays in
// a loop, then hand the cut clip to the owner, which makes the new note.
import { Pause, Play } from "lucide-react";
import { useEffect, useRef, useState, type PointerEvent } from "react";
import { useTranslation } from "react-i18next";
import { buttonClass } from "../../platform/ui";
import { Dialog, DialogActions } from "../../platform/ui/Dialog";
import { CROP_CREATE_FAILED } from "./crop-flow";
import {
  computeWaveformPeaks,
  cropXToTime,
  dragCropEnd,
  dragCropStart,
  formatCropTime,
  pickCropDragTarget,
  WAVEFORM_BARS,
  type AudioDecoder,
  type CropDragTarget,
} from "./crop-geometry";
import { cropOggOpus, type CropResult } from "./ogg-crop";
import { seekMedia } from "./media-element";
import { OGG_OPUS_TYPE } from "./ogg-opus";

const LOOP_MARGIN_SEC = 0.04;
const RESET_MARGIN_SEC = 0.05;
const PENDING_BAR = 0.08;
const MIN_BAR = 0.04;

export interface CropDialogProps {
  /** The note's audio as Ogg Opus bytes. */
  oggBytes: Uint8Array;
  /** Its length as the note records it (0 when unknown). */
  durationSec: number;
  /** Closes the dialog. */
  onClose: () => void;
  /** Makes the new note from the clip; a rejection's message shows in the dialog. */
  onCreate: (clip: CropResult) => Promise<void>;
  /** Decodes the audio for the waveform (the web view's decoder by default). */
  decodeAudio?: AudioDecoder;
  /** The new stream's serial number (random by default). */
  newSerial?: () => number;
}

export function CropDialog({
  oggBytes,
  durationSec,
  onClose,
  onCreate,
  decodeAudio,
  newSerial,
}: CropDialogProps) {
  const { t } = useTranslation();
  const initialLength = Math.max(durationSec, 1);
  const [bars, setBars] = useState<number[]>(() => Array(WAVEFORM_BARS).fill(PENDING_BAR));
  const [duration, setDuration] = useState(initialLength);
  const [start, setStart] = useState(0);
  const [end, setEnd] = useState(initialLength);
  const [playhead, setPlayhead] = useState(0);
  const [playing, setPlaying] = useState(false);
  const [creating, setCreating] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const audioRef = useRef<HTMLAudioElement>(null);
  const dragRef = useRef<CropDragTarget | null>(null);

  useEffect(() => {
    const made = URL.createObjectURL(
      new Blob([oggBytes as Uint8Array<ArrayBuffer>], { type: OGG_OPUS_TYPE }),
    );
    const audio = audioRef.current;
    if (audio) audio.src = made;
    let open = true;
    void computeWaveformPeaks(oggBytes, decodeAudio).then((heights) => {
      if (open) setBars(heights);
    });
    return () => {
      open = false;
      audio?.pause();
      URL.revokeObjectURL(made);
    };
  }, [oggBytes, decodeAudio]);

  const audio = () => audioRef.current;
  const pause = () => audio()?.pause();
  const play = () =>
    void audio()
      ?.play()
      ?.catch(() => {});

  const onLength = () => {
    const length = audio()?.duration ?? NaN;
    if (!Number.isFinite(length) || length <= 0) return;
    setDuration(length);
    setEnd((current) => (current <= 1 ? length : Math.min(current, length)));
  };

  const onTimeUpdate = () => {
    const element = audio();
    if (!element) return;
    if (playing && element.currentTime >= end - LOOP_MARGIN_SEC) seekMedia(element, start, true);
    setPlayhead(element.currentTime);
  };

  const onEnded = () => {
    const element = audio();
    if (element) seekMedia(element, start, true);
  };

  const togglePlay = () => {
    const element = audio();
    if (!element) return;
    if (playing) return element.pause();
    if (element.currentTime < start || element.currentTime >= end - LOOP_MARGIN_SEC) {
      seekMedia(element, start, true);
    } else {
      play();
    }
  };

  const trackX = (event: PointerEvent<HTMLDivElement>) => {
    const rect = event.currentTarget.getBoundingClientRect();
    return { x: event.clientX - rect.left, width: rect.width };
  };

  const applyDrag = (event: PointerEvent<HTMLDivElement>) => {
    const target = dragRef.current;
    if (!target) return;
    const { x, width } = trackX(event);
    const time = cropXToTime(x, duration, width);
    const selection = { start, end, duration };
    if (target === "start") setStart(dragCropStart(time, selection));
    else if (target === "end") setEnd(dragCropEnd(time, selection));
    else {
      pause();
      const at = Math.min(Math.max(time, 0), duration);
      setPlayhead(at);
      const element = audio();
      if (element) element.currentTime = at;
    }
  };

  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    try {
      event.currentTarget.setPointerCapture(event.pointerId);
    } catch {
      // A pointer that cannot be captured still drags while it stays over the track.
    }
    const { x, width } = trackX(event);
    dragRef.current = pickCropDragTarget(x, { start, end, duration }, width);
    if (dragRef.current !== "playhead") pause();
    applyDrag(event);
  };

  const endDrag = (event: PointerEvent<HTMLDivElement>) => {
    dragRef.current = null;
    try {
      event.currentTarget.releasePointerCapture(event.pointerId);
    } catch {
      // Already released.
    }
  };

  const reset = () => {
    pause();
    setStart(0);
    setEnd(duration);
  };

  const create = async () => {
    if (creating) return;
    pause();
    setCreating(true);
    setError(null);
    try {
      await onCreate(cropOggOpus(oggBytes, start, end, newSerial?.()));
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : CROP_CREATE_FAILED);
      setCreating(false);
    }
  };

  // The track's inset geometry in CSS, so that nothing waits for a measurement.
  const percent = (time: number) => `calc(7px + ${time / duration} * (100% - 14px))`;
  const startFraction = start / duration;
  const endFraction = end / duration;

  return (
    <Dialog
      title={t("Crop to new note")}
      onBackdrop={onClose}
      onClose={onClose}
      onEscape={onClose}
      className="max-w-[36rem]"
    >
      <p className="text-sm text-foreground-secondary">
        {t(
          "Drag the handles to pick the segment to keep, or drag on the waveform to scrub and hear where you are. It'll become a new note; the original is untouched.",
        )}
      </p>
      <audio
        ref={audioRef}
        preload="auto"
        data-testid="crop-audio"
        onLoadedMetadata={onLength}
        onDurationChange={onLength}
        onTimeUpdate={onTimeUpdate}
        onEnded={onEnded}
        onPlay={() => setPlaying(true)}
        onPause={() => setPlaying(false)}
      />
      <div
        data-testid="crop-track"
        className="relative mt-4 h-24 cursor-pointer touch-none select-none rounded-lg bg-background-secondary"
        onPointerDown={onPointerDown}
        onPointerMove={applyDrag}
        onPointerUp={endDrag}
        onPointerCancel={endDrag}
      >
        <div className="absolute inset-y-2 right-[7px] left-[7px] flex items-center gap-px">
          {bars.map((height, bar) => {
            const centre = (bar + 0.5) / WAVEFORM_BARS;
            const inside = centre >= startFraction && centre <= endFraction;
            return (
              <div
                key={bar}
                data-selected={inside}
                className="flex-1 rounded-full bg-foreground"
                style={{
                  height: `${Math.max(MIN_BAR, height) * 100}%`,
                  opacity: inside ? 1 : 0.18,
                }}
              />
            );
          })}
        </div>
        <div
          className="pointer-events-none absolute inset-y-1 rounded-md border-2 border-foreground"
          style={{ left: percent(start), width: `calc(${percent(end)} - ${percent(start)})` }}
        />
        <div
          data-testid="crop-playhead"
          className="pointer-events-none absolute inset-y-0 w-0.5 bg-accent"
          style={{ left: percent(playhead) }}
        >
          <div className="absolute -top-1 -left-1 size-2.5 rounded-full bg-accent" />
        </div>
        {[start, end].map((time, handle) => (
          <div
            key={handle}
            data-testid={handle === 0 ? "crop-start-handle" : "crop-end-handle"}
            className="pointer-events-none absolute inset-y-0 w-[14px] -translate-x-1/2 rounded-md bg-foreground"
            style={{ left: percent(time) }}
          />
        ))}
      </div>
      <div className="mt-3 grid grid-cols-3 items-end text-center text-xs text-foreground-secondary">
        <div>
          {t("Start")}
          <div data-testid="crop-start">{formatCropTime(start)}</div>
        </div>
        <div>
          {t("Keep")}
          <div data-testid="crop-keep" className="text-lg font-semibold text-foreground">
            {formatCropTime(end - start)}
          </div>
        </div>
        <div>
          {t("End")}
          <div data-testid="crop-end">{formatCropTime(end)}</div>
        </div>
      </div>
      <div className="mt-3 flex items-center justify-between">
        <button
          type="button"
          className={buttonClass({ variant: "ghost", size: "sm" })}
          disabled={start <= RESET_MARGIN_SEC && end >= duration - RESET_MARGIN_SEC}
          onClick={reset}
        >
          {t("Reset")}
        </button>
        <button
          type="button"
          aria-label={playing ? t("Pause") : t("Play")}
          className="flex size-11 items-center justify-center rounded-full bg-foreground text-background"
          onClick={togglePlay}
        >
          {playing ? <Pause size={18} aria-hidden="true" /> : <Play size={18} aria-hidden="true" />}
        </button>
        <span className="w-14" />
      </div>
      <DialogActions
        cancelLabel={t("Cancel")}
        confirmLabel={t("Create new note")}
        onCancel={onClose}
        onConfirm={() => void create()}
        message={error}
        busy={creating}
      />
    </Dialog>
  );
}
