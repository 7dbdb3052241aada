// Keeps the recording indicator window in step with the take: shown while a take runs, told its
// state, closed afterwards; and turns the indicator's and the auto-stop toast's events into
// actions of the recording controller.
import { useEffect, useEffectEvent } from "react";
import { windowByLabel } from "../platform/native";
import {
  AUTO_STOP_KEEP_EVENT,
  AUTO_STOP_STOP_NOW_EVENT,
  INDICATOR_OPEN_EVENT,
  INDICATOR_STOP_EVENT,
  INDICATOR_TOGGLE_PAUSE_EVENT,
  MAIN_WINDOW_LABEL,
} from "../platform/windows/overlay-events";
import { useBridgeEvent } from "../platform/native/use-bridge-event";
import {
  closeRecordingIndicator,
  hideAutoStopToast,
  pushIndicatorState,
  showRecordingIndicator,
} from "./overlay-launchers";
import { isTakeRunning, useRecording } from "./RecordingProvider";

/** After the indicator is asked to show, its state is sent at these delays (ms), so that a
 *  window still loading its page gets it. */
export const INDICATOR_PUSH_DELAYS_MS = [120, 350, 700] as const;

async function bringMainWindowForward(): Promise<void> {
  const main = windowByLabel(MAIN_WINDOW_LABEL);
  try {
    await main.show();
    await main.unminimize();
    await main.setFocus();
  } catch (error) {
    console.warn("[RecordingIndicator] failed to focus main window:", error);
  }
}

export function IndicatorBridge() {
  const recording = useRecording();
  const { phase, elapsed, selectedEvent } = recording;
  const running = isTakeRunning(phase);
  const meetingTitle = selectedEvent?.title ?? null;

  const pushState = useEffectEvent(() => {
    if (phase === "recording" || phase === "paused")
      void pushIndicatorState({ phase, elapsed, meetingTitle });
  });

  useEffect(() => {
    if (!running) {
      void closeRecordingIndicator();
      return;
    }
    void showRecordingIndicator();
    const timers = INDICATOR_PUSH_DELAYS_MS.map((delay) => setTimeout(pushState, delay));
    return () => timers.forEach(clearTimeout);
  }, [running]);

  useEffect(() => {
    if (running) pushState();
  }, [running, phase, elapsed, meetingTitle]);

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
  useBridgeEvent(INDICATOR_STOP_EVENT, () => {
    if (running) void recording.handleStopAndUpload();
  });
  useBridgeEvent(INDICATOR_OPEN_EVENT, () => {
    void bringMainWindowForward().then(recording.openOverlay);
  });
  useBridgeEvent(AUTO_STOP_KEEP_EVENT, () => recording.cancelAutoStop());
  useBridgeEvent(AUTO_STOP_STOP_NOW_EVENT, () => {
    recording.cancelAutoStop();
    void recording.handleStopAndUpload();
  });

  return null;
}
