// The transcript's entries: markers and utterances in time order, the first `drawn` of them, laid
// out only when visible.
// Each entry is memoised, so that a change of the playing utterance redraws two entries, not all.
import { Flag, Image as ImageIcon, ImageOff } from "lucide-react";
import { memo, useCallback, type CSSProperties } from "react";
import { useTranslation } from "react-i18next";
import { joinClassNames } from "../../../platform/ui/classes";
import { HostedImage } from "../../../platform/ui/HostedImage";
import type { SpeakerUtterance } from "../speakers/speaker-model";
import {
  formatMarkerTime,
  formatTimestamp,
  markerColor,
  type CaptureMarker,
  type DisplayEntry,
} from "./capture-model";

const FADED_ENTRIES = 20;
const FADE_STEP_MS = 15;

export interface TranscriptEntriesProps {
  entries: readonly DisplayEntry[];
  /** How many entries, from the first, are drawn. */
  drawn: number;
  activeIndex: number | null;
  displayName: (speaker: string, index: number) => string;
  timestampsPlayable: boolean;
  onTimestamp: (index: number) => void;
  onMarker: (marker: CaptureMarker) => void;
  onSpeaker: (speaker: string, index: number) => void;
  onPicture: (url: string) => void;
}

export function MarkerIcon({ marker, size }: { marker: CaptureMarker; size: number }) {
  return marker.type === "image" ? (
    <ImageIcon size={size} aria-hidden="true" />
  ) : (
    <Flag size={size} aria-hidden="true" style={{ color: markerColor(marker) }} />
  );
}

/** The first 20 entries fade in one after another. */
function entryLook(position: number, height: number): { className: string; style: CSSProperties } {
  const laidOutWhenVisible: CSSProperties = {
    contentVisibility: "auto",
    containIntrinsicSize: `auto ${height}px`,
  };
  if (position >= FADED_ENTRIES) return { className: "", style: laidOutWhenVisible };
  return {
    className: "animate-fade-in",
    style: {
      ...laidOutWhenVisible,
      animationDelay: `${position * FADE_STEP_MS}ms`,
      animationFillMode: "both",
    },
  };
}

const MarkerEntry = memo(function MarkerEntry({
  marker,
  position,
  onMarker,
  onPicture,
}: {
  marker: CaptureMarker;
  position: number;
  onMarker: (marker: CaptureMarker) => void;
  onPicture: (url: string) => void;
}) {
  const look = entryLook(position, 60);
  return (
    <li className={look.className} style={look.style}>
      <div
        role="button"
        tabIndex={0}
        onClick={() => onMarker(marker)}
        onKeyDown={(event) => event.key === "Enter" && onMarker(marker)}
        className="flex w-full items-start gap-2 rounded-lg bg-background-secondary py-1.5 pr-2 text-left"
        style={{ borderLeft: `3px solid ${markerColor(marker)}` }}
      >
        <span className="pt-0.5 pl-2">
          <MarkerIcon marker={marker} size={14} />
        </span>
        <span className="font-mono text-xs" style={{ color: markerColor(marker) }}>
          {formatMarkerTime(marker)}
        </span>
        <span className="min-w-0 flex-1 text-sm">
          {marker.label && <strong>{marker.label}</strong>}
          {marker.type === "image" && marker.image_url && (
            <HostedImage
              src={marker.image_url}
              alt={marker.label || "Marker image"}
              className="mt-1 max-h-32 rounded-md"
              onClick={(event) => {
                event.stopPropagation();
                onPicture(marker.image_url!);
              }}
              fallback={
                <ImageOff
                  size={32}
                  role="img"
                  aria-label={marker.label || "Marker image"}
                  className="mt-1 text-foreground-tertiary"
                />
              }
            />
          )}
        </span>
      </div>
    </li>
  );
});

const UtteranceEntry = memo(function UtteranceEntry({
  utterance,
  index,
  position,
  active,
  name,
  timestampsPlayable,
  jumpLabel,
  onTimestamp,
  onSpeaker,
}: {
  utterance: SpeakerUtterance;
  index: number;
  position: number;
  active: boolean;
  name: string;
  timestampsPlayable: boolean;
  jumpLabel: (time: string) => string;
  onTimestamp: (index: number) => void;
  onSpeaker: (speaker: string, index: number) => void;
}) {
  const time = formatTimestamp(utterance.start);
  const look = entryLook(position, 48);
  return (
    <li
      id={`note-utt-${index}`}
      data-active={active || undefined}
      className={joinClassNames(
        "flex gap-3 rounded-lg px-2 py-1.5",
        active && "border-l-2 border-accent bg-accent/10",
        look.className,
      )}
      style={look.style}
    >
      {timestampsPlayable ? (
        <button
          type="button"
          aria-label={jumpLabel(time)}
          className="font-mono text-xs text-foreground-secondary hover:text-foreground"
          onClick={() => onTimestamp(index)}
        >
          {time}
        </button>
      ) : (
        <span className="font-mono text-xs text-foreground-secondary">{time}</span>
      )}
      <div className="min-w-0 flex-1">
        <button
          type="button"
          className="text-xs font-semibold"
          onClick={() => onSpeaker(utterance.speaker ?? "", index)}
        >
          {name}
        </button>
        <p className="utterance-text text-sm">{utterance.text}</p>
      </div>
    </li>
  );
});

export const TranscriptEntries = memo(function TranscriptEntries({
  entries,
  drawn,
  activeIndex,
  displayName,
  timestampsPlayable,
  onTimestamp,
  onMarker,
  onSpeaker,
  onPicture,
}: TranscriptEntriesProps) {
  // One translation hook for the list: thousands of entries each holding one cost a long render.
  const { t } = useTranslation();
  const jumpLabel = useCallback((time: string) => t("Jump to {{time}}", { time }), [t]);
  return (
    // While an utterance is active the others' texts are dimmed, by one rule for the whole list.
    <ol
      className={joinClassNames(
        "space-y-1",
        activeIndex !== null &&
          "[&>li:not([data-active])_.utterance-text]:text-foreground-secondary",
      )}
    >
      {entries
        .slice(0, drawn)
        .map((entry, position) =>
          entry.kind === "marker" ? (
            <MarkerEntry
              key={`m-${entry.marker.id}`}
              marker={entry.marker}
              position={position}
              onMarker={onMarker}
              onPicture={onPicture}
            />
          ) : (
            <UtteranceEntry
              key={`u-${entry.index}`}
              utterance={entry.utterance}
              index={entry.index}
              position={position}
              active={entry.index === activeIndex}
              name={displayName(entry.utterance.speaker ?? "", entry.index)}
              timestampsPlayable={timestampsPlayable}
              jumpLabel={jumpLabel}
              onTimestamp={onTimestamp}
              onSpeaker={onSpeaker}
            />
          ),
        )}
    </ol>
  );
});
