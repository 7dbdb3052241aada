// Keeps the recording indicator window in step with the take: shown while a take runs, told its
// state, closed afterwards; and turns the indicator's and the auto-stop toast's events into
// actions of the recording controller.
import { useEffect, useEffectEvent, useRef } from "react";
import type { IndicatorState } from "../platform/windows/overlay-events";
import { useBridgeEvent } from "../platform/native/use-bridge-event";
import {
  AUTO_STOP_KEEP_EVENT,
  AUTO_STOP_STOP_NOW_EVENT,
  closeRecordingIndicator,
  hideAutoStopToast,
  INDICATOR_OPEN_EVENT,
  INDICATOR_STOP_EVENT,
  INDICATOR_TOGGLE_PAUSE_EVENT,
  pushIndicatorState,
  raiseMainWindow,
  showRecordingIndicator,
} from "./overlay-launchers";
import { isTakeRunning, useRecording } from "./RecordingProvider";

/** After the indicator is shown, its state is sent at these delays (ms), so that a window still
 *  loading its page gets it. */
export const INDICATOR_PUSH_DELAYS_MS = [120, 350, 700] as const;

const sameState = (a: IndicatorState, b: IndicatorState) =>
  a.phase === b.phase && a.elapsed === b.elapsed && a.meetingTitle === b.meetingTitle;

export function IndicatorBridge() {
  const recording = useRecording();
  const { phase, elapsed, selectedEvent } = recording;
  const running = isTakeRunning(phase);
  const meetingTitle = selectedEvent?.title ?? null;
  const lastPushed = useRef<IndicatorState | null>(null);

  /** The take's state now, or null when no take runs. */
  const currentState = useEffectEvent((): IndicatorState | null =>
    phase === "recording" || phase === "paused"
      ? { phase, elapsed: Math.floor(elapsed), meetingTitle }
      : null,
  );
  const pushCurrent = useEffectEvent(() => {
    const state = currentState();
    if (state) void pushIndicatorState(state);
  });

  useEffect(() => {
    if (!running) {
      void closeRecordingIndicator();
      return;
    }
    let cancelled = false;
    let timers: ReturnType<typeof setTimeout>[] = [];
    showRecordingIndicator().then(
      () => {
        if (!cancelled) timers = INDICATOR_PUSH_DELAYS_MS.map((ms) => setTimeout(pushCurrent, ms));
      },
      () => undefined,
    );
    return () => {
      cancelled = true;
      timers.forEach(clearTimeout);
    };
  }, [running]);

  useEffect(() => {
    const state = currentState();
    if (!state) {
      lastPushed.current = null;
      return;
    }
    if (lastPushed.current && sameState(lastPushed.current, state)) return;
    lastPushed.current = state;
    void pushIndicatorState(state);
  }, [phase, elapsed, meetingTitle]);

  useEffect(
    () => () => {
      void closeRecordingIndicator();
      void hideAutoStopToast();
    },
    [],
  );

  useBridgeEvent(INDICATOR_TOGGLE_PAUSE_EVENT, () => {
    if (phase === "paused") void recording.resumeRecording();
    else if (phase === "recording") void recording.pauseRecording();
  });
  useBridgeEvent(INDICATOR_STOP_EVENT, () => void recording.handleStopAndUpload());
  useBridgeEvent(INDICATOR_OPEN_EVENT, () => {
    void raiseMainWindow();
    recording.openOverlay();
  });
  useBridgeEvent(AUTO_STOP_KEEP_EVENT, () => recording.cancelAutoStop());
  useBridgeEvent(AUTO_STOP_STOP_NOW_EVENT, () => {
    recording.cancelAutoStop();
    void recording.handleStopAndUpload();
  });

  return null;
}
