// The transcript's entries: markers and utterances in time order, laid out only when visible.
import { Flag, Image as ImageIcon } from "lucide-react";
import { memo } from "react";
import { useTranslation } from "react-i18next";
import { joinClassNames } from "../../../platform/ui";
import {
  formatMarkerTime,
  formatTimestamp,
  type CaptureMarker,
  type DisplayEntry,
} from "./capture-model";

const FADED_ENTRIES = 20;
const FADE_STEP_MS = 15;

export interface TranscriptEntriesProps {
  entries: readonly DisplayEntry[];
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
    <Flag size={size} aria-hidden="true" style={{ color: marker.color ?? undefined }} />
  );
}

const fade = (position: number) =>
  position < FADED_ENTRIES
    ? {
        className: "animate-fade-in",
        style: { animationDelay: `${position * FADE_STEP_MS}ms`, animationFillMode: "both" },
      }
    : { className: "", style: {} };

export const TranscriptEntries = memo(function TranscriptEntries({
  entries,
  activeIndex,
  displayName,
  timestampsPlayable,
  onTimestamp,
  onMarker,
  onSpeaker,
  onPicture,
}: TranscriptEntriesProps) {
  const { t } = useTranslation();
  return (
    <ol className="space-y-1">
      {entries.map((entry, position) => {
        const faded = fade(position);
        if (entry.kind === "marker") {
          const { marker } = entry;
          return (
            <li
              key={`m-${marker.id}`}
              className={faded.className}
              style={{
                ...faded.style,
                contentVisibility: "auto",
                containIntrinsicSize: "auto 60px",
              }}
            >
              <div
                role="button"
                tabIndex={0}
                onClick={() => onMarker(marker)}
                onKeyDown={(event) => event.key === "Enter" && onMarker(marker)}
                className="flex w-full items-start gap-2 rounded-lg bg-background-secondary py-1.5 pr-2 text-left"
                style={{ borderLeft: `3px solid ${marker.color ?? "currentColor"}` }}
              >
                <span className="pl-2 pt-0.5">
                  <MarkerIcon marker={marker} size={14} />
                </span>
                <span className="font-mono text-xs" style={{ color: marker.color ?? undefined }}>
                  {formatMarkerTime(marker)}
                </span>
                <span className="min-w-0 flex-1 text-sm">
                  {marker.label && <strong>{marker.label}</strong>}
                  {marker.type === "image" && marker.image_url && (
                    <img
                      src={marker.image_url}
                      alt={marker.label || "Marker image"}
                      className="mt-1 max-h-32 rounded-md"
                      onClick={(event) => {
                        event.stopPropagation();
                        onPicture(marker.image_url!);
                      }}
                    />
                  )}
                </span>
              </div>
            </li>
          );
        }
        const { utterance, index } = entry;
        const time = formatTimestamp(utterance.start);
        const active = index === activeIndex;
        const speaker = utterance.speaker ?? "";
        return (
          <li
            key={`u-${index}`}
            id={`note-utt-${index}`}
            data-active={active || undefined}
            className={joinClassNames(
              "flex gap-3 rounded-lg px-2 py-1.5",
              active && "border-l-2 border-accent bg-accent/10",
              faded.className,
            )}
            style={{ ...faded.style, contentVisibility: "auto", containIntrinsicSize: "auto 48px" }}
          >
            {timestampsPlayable ? (
              <button
                type="button"
                aria-label={t("Jump to {{time}}", { time })}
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
                onClick={() => onSpeaker(speaker, index)}
              >
                {displayName(speaker, index)}
              </button>
              <p
                className={joinClassNames(
                  "text-sm",
                  activeIndex !== null && !active && "text-foreground-secondary",
                )}
              >
                {utterance.text}
              </p>
            </div>
          </li>
        );
      })}
    </ol>
  );
});
