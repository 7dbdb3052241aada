// The overlay during a take: pause or resume, the pulsing time, Stop; the meeting link; the
// notepad; the take's markers, newest first; and Photo, Highlight and Discard.
import { Camera, Highlighter, Pause, Play, Trash2 } from "lucide-react";
import { useRef } from "react";
import { useTranslation } from "react-i18next";
import { formatElapsed } from "../../platform/format-elapsed";
import { joinClassNames } from "../../platform/ui/classes";
import { MeetingLinkChip } from "../meeting-picker/MeetingLinkChip";
import type { RecordingContextValue } from "../RecordingProvider";
import { isImage } from "./image-files";
import { DEFAULT_MARKER_COLOR } from "../marker-color";
import type { MarkerChipItem } from "./marker-chips";
import { Notepad } from "./Notepad";
import { OverlayActionButton } from "./OverlayActionButton";

export interface RecordingViewProps {
  recording: RecordingContextValue;
  chips: MarkerChipItem[];
  onOpenChip: (chip: MarkerChipItem) => void;
  onDiscard: () => void;
}

/** The input being recorded, named under the timer. */
const SOURCE_LABEL = "Mic";

function PulseDots({ paused }: { paused: boolean }) {
  return (
    <span aria-hidden="true" className={joinClassNames("flex gap-1", paused && "opacity-40")}>
      {[0, 200, 400].map((delay) => (
        <span
          key={delay}
          className={joinClassNames(
            "h-1.5 w-1.5 rounded-full bg-red-500",
            !paused && "animate-pulse",
          )}
          style={{ animationDelay: `${delay}ms` }}
        />
      ))}
    </span>
  );
}

function MarkerChip({ chip, onOpen }: { chip: MarkerChipItem; onOpen: () => void }) {
  const { t } = useTranslation();
  const label = chip.ownLabel ? chip.label : t(chip.label);
  return (
    <button
      type="button"
      data-testid="marker-chip"
      title={label}
      aria-label={`${label} ${formatElapsed(chip.timestampSec)}`}
      className="flex max-w-[220px] shrink-0 items-center gap-1.5 rounded-full border border-border bg-background-secondary px-2.5 py-1 text-xs text-foreground hover:bg-background-tertiary"
      onClick={onOpen}
    >
      {chip.type === "image" && chip.imageUrl ? (
        <img src={chip.imageUrl} alt="" className="h-[18px] w-[18px] rounded object-cover" />
      ) : (
        <Highlighter
          size={13}
          aria-hidden="true"
          style={{ color: chip.color ?? DEFAULT_MARKER_COLOR }}
        />
      )}
      <span className="truncate">{label}</span>
      <span className="font-mono text-foreground-secondary tabular-nums">
        {formatElapsed(chip.timestampSec)}
      </span>
    </button>
  );
}

export function RecordingView({ recording, chips, onOpenChip, onDiscard }: RecordingViewProps) {
  const { t } = useTranslation();
  const photoInput = useRef<HTMLInputElement>(null);
  const paused = recording.phase === "paused";

  return (
    <div className="flex min-h-0 flex-1 flex-col">
      <div className="grid grid-cols-[1fr_auto_1fr] items-center px-5 pt-2 pb-4">
        <div>
          <button
            type="button"
            className="flex items-center gap-1.5 rounded-full bg-foreground/[0.07] px-3 py-1.5 text-sm font-medium text-foreground hover:bg-foreground/[0.12]"
            onClick={() => void (paused ? recording.resumeRecording() : recording.pauseRecording())}
          >
            {paused ? (
              <Play size={14} aria-hidden="true" />
            ) : (
              <Pause size={14} aria-hidden="true" />
            )}
            {t(paused ? "Resume" : "Pause")}
          </button>
        </div>
        <div className="flex flex-col items-center">
          <div className="flex items-center gap-2">
            <PulseDots paused={paused} />
            <span
              data-testid="overlay-elapsed"
              className="font-mono text-2xl font-semibold text-foreground tabular-nums"
            >
              {formatElapsed(recording.elapsed)}
            </span>
          </div>
          <span className="text-[11px] text-foreground-tertiary">
            {SOURCE_LABEL}
            {paused && ` · ${t("paused")}`}
          </span>
        </div>
        <div className="flex justify-end">
          <button
            type="button"
            className="rounded-full bg-red-500 px-4 py-1.5 text-sm font-semibold text-white hover:bg-red-600"
            onClick={() => void recording.handleStopAndUpload()}
          >
            {t("Stop")}
          </button>
        </div>
      </div>
      <div className="flex min-w-0 justify-center px-5 pb-3">
        <MeetingLinkChip
          compact
          event={recording.selectedEvent}
          onSelect={recording.setSelectedEvent}
          onClear={() => recording.setSelectedEvent(null)}
        />
      </div>
      <Notepad
        text={recording.noteText}
        onText={recording.setNoteText}
        phase={recording.phase}
        onImage={recording.addImageMarker}
      />
      {chips.length > 0 && (
        <div data-testid="marker-strip" className="flex shrink-0 gap-2 overflow-x-auto px-5 pt-3">
          {chips.map((chip) => (
            <MarkerChip key={chip.id} chip={chip} onOpen={() => onOpenChip(chip)} />
          ))}
        </div>
      )}
      <div className="flex shrink-0 justify-center gap-10 px-5 pt-4 pb-6">
        <OverlayActionButton
          icon={Camera}
          label={t("Photo")}
          onClick={() => photoInput.current?.click()}
        />
        <OverlayActionButton icon={Highlighter} label={t("Highlight")} onClick={recording.addTag} />
        <OverlayActionButton icon={Trash2} label={t("Discard")} danger onClick={onDiscard} />
      </div>
      <input
        ref={photoInput}
        type="file"
        accept="image/*"
        hidden
        data-testid="photo-input"
        onChange={(event) => {
          const file = event.target.files?.[0];
          if (file && isImage(file)) recording.addImageMarker(file);
          event.target.value = "";
        }}
      />
    </div>
  );
}
