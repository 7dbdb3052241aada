// The note's audio player: play and pause, a seek bar, 15 s skips, six speeds, mute and an
// optional crop button, over one audio element that the page may hold to seek and play clips.
import { FastForward, Pause, Play, Rewind, Scissors, Volume2, VolumeX } from "lucide-react";
import { useEffect, useEffectEvent, useRef, useState, type RefObject } from "react";
import { useTranslation } from "react-i18next";
import {
  formatPlaybackTime,
  knownLength,
  LENGTH_PROBE_POSITION_SEC,
  nextPlaybackSpeed,
  SKIP_STEP_SEC,
  skipPosition,
} from "./playback";
import { seekMedia, setMediaRate } from "../../audio/media-element";

export interface AudioPlayerProps {
  /** The playable address, or none. */
  src: string | null | undefined;
  /** The page's handle on the audio element; without it the player keeps its own. */
  audioRef?: RefObject<HTMLAudioElement | null>;
  /** The length in seconds as the page knows it. */
  durationSec?: number | null;
  /** Called once per source when its length is known, and again once reloaded at its end. */
  onReady?: () => void;
  /** Called with the position in seconds whenever the element reports one. */
  onTimeUpdate?: (seconds: number) => void;
  /** Called when playback reaches the end. */
  onEnded?: () => void;
  /** Shows the crop button, which calls it. */
  onCrop?: () => void;
  /** Disables the crop button (its audio is being fetched). */
  cropBusy?: boolean;
}

const smallButton =
  "rounded-lg p-1.5 text-foreground-secondary hover:bg-background-secondary disabled:opacity-45";

export function AudioPlayer({
  src,
  audioRef,
  durationSec,
  onReady,
  onTimeUpdate,
  onEnded,
  onCrop,
  cropBusy = false,
}: AudioPlayerProps) {
  const { t } = useTranslation();
  const ownRef = useRef<HTMLAudioElement>(null);
  const ref = audioRef ?? ownRef;
  const [playing, setPlaying] = useState(false);
  // Both belong to the source they were read for; a new source starts from 0 and unknown.
  const [read, setRead] = useState<{ src: string; position: number; length: number | null }>({
    src: "",
    position: 0,
    length: null,
  });
  const [muted, setMuted] = useState(false);
  const [rate, setRate] = useState(1);
  const reportedSource = useRef<string | null>(null);
  const probedSource = useRef<string | null>(null);
  // A Play pressed before the element read the stream's start: WebKitGTK then never learns the
  // length of an Ogg stream (it reports 0, and nothing can be sought).
  const playOnLoad = useRef(false);
  const current = read.src === src ? read : { position: 0, length: null };
  const position = current.position;
  // The element's own length wins; the page's stands in until the element tells one.
  const length = current.length ?? knownLength(durationSec) ?? 0;

  const ready = useEffectEvent(() => {
    if (!src || reportedSource.current === src) return;
    reportedSource.current = src;
    onReady?.();
  });
  const timeUpdate = useEffectEvent((seconds: number) => onTimeUpdate?.(seconds));
  const ended = useEffectEvent(() => onEnded?.());

  useEffect(() => {
    const element = ref.current;
    if (!element || !src) return;
    let probe: { muted: boolean; listener: () => void } | null = null;
    playOnLoad.current = false;
    const playWaiting = () => {
      if (!playOnLoad.current) return;
      playOnLoad.current = false;
      void element.play()?.catch(() => {});
    };
    const setElementLength = (seconds: number) =>
      setRead((last) => ({ ...(last.src === src ? last : { position: 0 }), src, length: seconds }));
    const setPosition = (seconds: number) =>
      setRead((last) => ({
        ...(last.src === src ? last : { length: null }),
        src,
        position: seconds,
      }));

    const stopProbe = () => {
      if (!probe) return;
      element.removeEventListener("durationchange", probe.listener);
      element.muted = probe.muted;
      probe = null;
    };
    const startProbe = () => {
      probedSource.current = src;
      const listener = () => {
        const found = knownLength(element.duration);
        if (found === null) return;
        setElementLength(found);
        element.currentTime = 0;
        stopProbe();
        ready();
        playWaiting();
      };
      probe = { muted: element.muted, listener };
      element.muted = true;
      element.addEventListener("durationchange", listener);
      try {
        element.currentTime = LENGTH_PROBE_POSITION_SEC;
      } catch {
        // The element refused the move; a later length change still ends the probe.
      }
    };

    const handlers: Record<string, () => void> = {
      loadedmetadata: () => {
        const found = knownLength(element.duration);
        if (found !== null) {
          setElementLength(found);
          ready();
        } else if (!Number.isFinite(element.duration) && probedSource.current !== src) {
          startProbe();
        }
        if (!probe) playWaiting();
      },
      durationchange: () => {
        const found = knownLength(element.duration);
        if (found === null || probe) return;
        setElementLength(found);
        ready();
      },
      timeupdate: () => {
        // The probe's far move is no playback position.
        if (probe) return;
        setPosition(element.currentTime);
        timeUpdate(element.currentTime);
      },
      ended: () => {
        setPlaying(false);
        // Reloaded from its start: WebKitGTK's player, once at its end, may keep reporting the
        // position it restarts at while it plays on. The reloaded source reports ready again.
        reportedSource.current = null;
        element.load();
        ended();
      },
      play: () => setPlaying(true),
      pause: () => setPlaying(false),
    };
    for (const [name, handler] of Object.entries(handlers)) {
      element.addEventListener(name, handler);
    }
    return () => {
      for (const [name, handler] of Object.entries(handlers)) {
        element.removeEventListener(name, handler);
      }
      stopProbe();
    };
  }, [src, ref]);

  // While playing, the time and bar follow the element every frame: its time updates come every
  // 250 ms, and later when the engine is busy.
  useEffect(() => {
    const element = ref.current;
    if (!playing || !element || !src) return;
    const follow = () => {
      const seconds = element.currentTime;
      setRead((last) =>
        last.src === src && last.position !== seconds ? { ...last, position: seconds } : last,
      );
      frame = requestAnimationFrame(follow);
    };
    let frame = requestAnimationFrame(follow);
    return () => cancelAnimationFrame(frame);
  }, [playing, src, ref]);

  if (!src) {
    return (
      <div className="rounded-xl bg-background-secondary p-4 text-center text-sm text-foreground-secondary">
        No audio available
      </div>
    );
  }

  const element = () => ref.current;
  const togglePlay = () => {
    const audio = element();
    if (!audio) return;
    if (playing) audio.pause();
    else if (audio.readyState < HTMLMediaElement.HAVE_METADATA) playOnLoad.current = true;
    else void audio.play()?.catch(() => {});
  };
  const skip = (step: number) => {
    const audio = element();
    if (audio) seekMedia(audio, skipPosition(audio.currentTime, step, length));
  };
  const seek = (value: string) => {
    const target = Number(value);
    const audio = element();
    if (audio) seekMedia(audio, target);
    setRead((last) => ({ ...(last.src === src ? last : { length: null }), src, position: target }));
  };
  const toggleMute = () => {
    const audio = element();
    if (audio) audio.muted = !muted;
    setMuted(!muted);
  };
  const cycleSpeed = () => {
    const next = nextPlaybackSpeed(rate);
    const audio = element();
    if (audio) setMediaRate(audio, next);
    setRate(next);
  };
  const filled = length > 0 ? Math.min(position / length, 1) * 100 : 0;

  return (
    <div className="flex items-center gap-3 rounded-xl bg-background-secondary px-3 py-2">
      {/* The whole stream: with only its metadata loaded, WebKitGTK's Ogg reader never learns the
          length, reports 0 and offers nothing to seek. */}
      <audio ref={ref} src={src} preload="auto" data-testid="note-audio" />
      <button
        type="button"
        aria-label={playing ? t("Pause") : t("Play")}
        className="flex size-10 shrink-0 items-center justify-center rounded-full bg-foreground text-background"
        onClick={togglePlay}
      >
        {playing ? <Pause size={18} aria-hidden="true" /> : <Play size={18} aria-hidden="true" />}
      </button>
      <div className="min-w-0 flex-1">
        <div className="relative h-1.5 rounded-full bg-border">
          <div
            data-testid="player-fill"
            className="absolute inset-y-0 left-0 rounded-full bg-foreground transition-[width] duration-100 ease-linear"
            style={{ width: `${filled}%` }}
          />
          <input
            type="range"
            aria-label={t("Seek")}
            min={0}
            max={length > 0 ? length : 100}
            step={0.1}
            value={position}
            onChange={(event) => seek(event.target.value)}
            className="absolute inset-0 h-full w-full cursor-pointer opacity-0"
          />
        </div>
        <div className="mt-1 flex justify-between font-mono text-[11px] text-foreground-secondary">
          <span data-testid="player-position">{formatPlaybackTime(position)}</span>
          <span data-testid="player-length">{formatPlaybackTime(length)}</span>
        </div>
      </div>
      <button
        type="button"
        title={t("Playback speed")}
        className={`${smallButton} font-mono text-xs ${rate === 1 ? "" : "text-foreground"}`}
        onClick={cycleSpeed}
      >
        {`${rate}x`}
      </button>
      <button
        type="button"
        title={t("Rewind 15s")}
        className={smallButton}
        onClick={() => skip(-SKIP_STEP_SEC)}
      >
        <Rewind size={16} aria-hidden="true" />
      </button>
      <button
        type="button"
        title={t("Forward 15s")}
        className={smallButton}
        onClick={() => skip(SKIP_STEP_SEC)}
      >
        <FastForward size={16} aria-hidden="true" />
      </button>
      <button
        type="button"
        title={muted ? t("Unmute") : t("Mute")}
        className={smallButton}
        onClick={toggleMute}
      >
        {muted ? (
          <VolumeX size={16} aria-hidden="true" />
        ) : (
          <Volume2 size={16} aria-hidden="true" />
        )}
      </button>
      {onCrop && (
        <button
          type="button"
          title={t("Crop to New Note")}
          className={smallButton}
          disabled={cropBusy}
          onClick={onCrop}
        >
          <Scissors size={16} aria-hidden="true" />
        </button>
      )}
    </div>
  );
}
