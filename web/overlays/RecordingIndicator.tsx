// The recording indicator: a pill floating over every window while a recording runs or is
// paused. It shows what the main window tells it and sends the user's requests back as events.
import { Maximize2, Pause, Play, Square, type LucideIcon } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { DRAG_REGION_ATTRIBUTE, emit, getCurrentWindow, hasBridge } from "../platform/native";
import { joinClassNames } from "../platform/ui/classes";
import { formatElapsed } from "../platform/format-elapsed";
import {
  INDICATOR_OPEN_EVENT,
  INDICATOR_STATE_EVENT,
  INDICATOR_STOP_EVENT,
  INDICATOR_TOGGLE_PAUSE_EVENT,
  type IndicatorState,
} from "../platform/windows/overlay-events";
import { useBridgeEvent } from "../platform/native/use-bridge-event";
import {
  INDICATOR_HEIGHT,
  INDICATOR_WIDE_WIDTH,
  INDICATOR_WIDTH,
} from "../platform/windows/overlay-sizes";
import { useStoredIndicatorPosition } from "./use-stored-indicator-position";
import "./recording-indicator.css";

/** The local clock's tick: the time advances smoothly between the main window's pushes. */
export const INDICATOR_TICK_MS = 250;

const dragRegion = { [DRAG_REGION_ATTRIBUTE]: "" };

/** The last elapsed value received and the monotonic time it arrived. */
interface ClockBase {
  elapsed: number;
  at: number;
}

function send(event: string): void {
  emit(event).catch((error: unknown) =>
    console.warn(`[RecordingIndicator] sending ${event} failed:`, error),
  );
}

function PillButton({
  label,
  icon: Icon,
  danger = false,
  nudge = false,
  event,
}: {
  label: string;
  icon: LucideIcon;
  danger?: boolean;
  nudge?: boolean;
  event: string;
}) {
  return (
    <button
      type="button"
      className={joinClassNames("velka-ind-btn", danger && "velka-ind-btn--danger")}
      title={label}
      aria-label={label}
      onClick={() => send(event)}
    >
      <Icon size={12} aria-hidden="true" className={nudge ? "velka-ind-nudge" : undefined} />
    </button>
  );
}

export default function RecordingIndicator() {
  const { t } = useTranslation();
  const [phase, setPhase] = useState<IndicatorState["phase"]>("recording");
  const [seconds, setSeconds] = useState(0);
  const [meetingTitle, setMeetingTitle] = useState<string | null>(null);
  const clock = useRef<ClockBase | null>(null);
  const paused = phase === "paused";
  const title = meetingTitle?.trim() ? meetingTitle : null;
  const hasTitle = title !== null;

  useBridgeEvent<IndicatorState | null>(INDICATOR_STATE_EVENT, ({ payload }) => {
    if (!payload) return;
    const elapsed = Number.isFinite(payload.elapsed) ? payload.elapsed : 0;
    clock.current = { elapsed, at: performance.now() };
    setPhase(payload.phase === "paused" ? "paused" : "recording");
    setSeconds(Math.floor(elapsed));
    setMeetingTitle(typeof payload.meetingTitle === "string" ? payload.meetingTitle : null);
  });

  useEffect(() => {
    // Until the first state arrives the pill counts from its own mount.
    clock.current ??= { elapsed: 0, at: performance.now() };
    if (paused) return;
    const timer = setInterval(() => {
      const base = clock.current!;
      setSeconds(Math.floor(base.elapsed + (performance.now() - base.at) / 1000));
    }, INDICATOR_TICK_MS);
    return () => clearInterval(timer);
  }, [paused]);

  useEffect(() => {
    if (!hasBridge()) return;
    const width = hasTitle ? INDICATOR_WIDE_WIDTH : INDICATOR_WIDTH;
    getCurrentWindow()
      .setSize({ width, height: INDICATOR_HEIGHT })
      .catch(() => {});
  }, [hasTitle]);

  useStoredIndicatorPosition();

  return (
    <div className="velka-ind-page">
      <div
        className="velka-ind-card velka-ind-drag"
        title={t("Velka is taking notes — drag to move")}
        {...dragRegion}
      >
        <span className="velka-ind-label velka-ind-avatar" {...dragRegion}>
          <img className="velka-ind-icon" src="/logo.png" alt="Velka" draggable={false} />
          <span
            className={joinClassNames("velka-ind-dot", paused && "velka-ind-dot--paused")}
            data-testid="indicator-dot"
          />
        </span>
        <span className="velka-ind-label velka-ind-time" {...dragRegion}>
          {formatElapsed(seconds)}
        </span>
        {paused && (
          <span className="velka-ind-label velka-ind-paused" {...dragRegion}>
            {t("Paused")}
          </span>
        )}
        {hasTitle && (
          <>
            <span
              className="velka-ind-label velka-ind-divider"
              aria-hidden="true"
              {...dragRegion}
            />
            <span className="velka-ind-label velka-ind-title" title={title} {...dragRegion}>
              {title}
            </span>
          </>
        )}
        <div className="velka-ind-buttons">
          {paused ? (
            <PillButton
              label={t("Resume")}
              icon={Play}
              nudge
              event={INDICATOR_TOGGLE_PAUSE_EVENT}
            />
          ) : (
            <PillButton label={t("Pause")} icon={Pause} event={INDICATOR_TOGGLE_PAUSE_EVENT} />
          )}
          <PillButton
            label={t("Stop recording")}
            icon={Square}
            danger
            event={INDICATOR_STOP_EVENT}
          />
          <PillButton label={t("Open Velka")} icon={Maximize2} event={INDICATOR_OPEN_EVENT} />
        </div>
      </div>
    </div>
  );
}
