// The running take's pill: its state, its time, and pause and stop; a click anywhere else on it
// opens the recording overlay.
import { Pause, Play, Square } from "lucide-react";
import type { MouseEvent, ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { formatElapsed } from "../../platform/format-elapsed";
import { joinClassNames } from "../../platform/ui/classes";
import { enterStyle, useEnterTransition } from "./use-enter-transition";

export interface RecordingStatusPillProps {
  isPaused: boolean;
  elapsed: number;
  onTogglePause: () => void;
  onStop: () => void;
  onOpen: () => void;
}

function PillControl({
  label,
  onClick,
  children,
}: {
  label: string;
  onClick: () => void;
  children: ReactNode;
}) {
  const click = (event: MouseEvent) => {
    // The control acts alone: the pill behind it does not open the overlay.
    event.stopPropagation();
    onClick();
  };
  return (
    <span
      role="button"
      tabIndex={0}
      title={label}
      aria-label={label}
      className="flex h-7 w-7 items-center justify-center rounded-full bg-white/10 text-white hover:bg-white/20"
      onClick={click}
      onKeyDown={(event) => {
        if (event.key !== "Enter" && event.key !== " ") return;
        event.preventDefault();
        event.stopPropagation();
        onClick();
      }}
    >
      {children}
    </span>
  );
}

export function RecordingStatusPill({
  isPaused,
  elapsed,
  onTogglePause,
  onStop,
  onOpen,
}: RecordingStatusPillProps) {
  const { t } = useTranslation();
  const entered = useEnterTransition();
  const status = t(isPaused ? "Paused" : "Recording");
  return (
    <div
      role="button"
      tabIndex={0}
      data-testid="recording-pill"
      aria-label={`${status} ${formatElapsed(elapsed)}`}
      className="flex min-w-[300px] cursor-pointer items-center gap-3 rounded-full bg-neutral-900 px-4 py-2 text-white shadow-lg hover:scale-[1.02] hover:shadow-2xl"
      style={enterStyle(entered, { rise: 16, scale: 0.95, ms: 300 })}
      onClick={onOpen}
      onKeyDown={(event) => {
        if (event.target === event.currentTarget && (event.key === "Enter" || event.key === " "))
          onOpen();
      }}
    >
      <span
        aria-hidden="true"
        className={joinClassNames("h-2.5 w-2.5 rounded-full", !isPaused && "animate-pulse")}
        style={{ background: isPaused ? "rgba(255,255,255,0.4)" : "#ef4444" }}
      />
      <span className="text-sm font-medium">{status}</span>
      <span className="font-mono text-sm tabular-nums text-white/80">{formatElapsed(elapsed)}</span>
      <span className="ml-auto flex items-center gap-2">
        <PillControl label={t(isPaused ? "Resume" : "Pause")} onClick={onTogglePause}>
          {isPaused ? (
            <Play size={14} aria-hidden="true" />
          ) : (
            <Pause size={14} aria-hidden="true" />
          )}
        </PillControl>
        <PillControl label={t("Stop")} onClick={onStop}>
          <Square size={12} aria-hidden="true" className="fill-current" />
        </PillControl>
      </span>
    </div>
  );
}
