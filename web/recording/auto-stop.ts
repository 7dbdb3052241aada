// Auto-stop of a running take: a 10 s countdown, shown in the auto-stop window, after which the
// take is stopped and queued like a manual stop; and the silence poll that asks for it when the
// microphone has been silent longer than the user's timeout.
import { useCallback, useEffect, useEffectEvent, useLayoutEffect, useRef, useState } from "react";
import type { RefObject } from "react";
import {
  AUTO_STOP_COUNTDOWN_MS,
  hideAutoStopToast,
  showAutoStopToast,
  type AutoStopReason,
  type PendingAutoStop,
} from "./overlay-launchers";
import { recordingSilenceSeconds } from "./recording-commands";
import { isTakeRunning, type RecordingPhase } from "./recording-phase";
import { getSilenceTimeoutMinutes } from "./silence-timeout";

export const SILENCE_POLL_MS = 30_000;

export interface AutoStop {
  /** The running countdown, or null. */
  pendingAutoStop: PendingAutoStop | null;
  /** Starts the countdown unless one runs or no take runs; the first reason wins. */
  requestAutoStop: (reason: AutoStopReason) => void;
  /** Ends the countdown, if any, and closes the auto-stop window. */
  cancelAutoStop: () => void;
}

/** Every 30 s while `active`, unless a countdown runs: asks for the silence and the timeout and
 *  calls `onSilence` when the silence is longer than the timeout. */
function useSilencePoll(active: boolean, countdownRuns: () => boolean, onSilence: () => void) {
  const poll = useEffectEvent(async (stopped: () => boolean) => {
    try {
      const [silence, minutes] = await Promise.all([
        recordingSilenceSeconds().catch(() => 0),
        getSilenceTimeoutMinutes(),
      ]);
      if (stopped() || minutes <= 0) return;
      if (silence > minutes * 60) onSilence();
    } catch (error) {
      console.warn("[recording] silence poll failed:", error);
    }
  });

  useEffect(() => {
    if (!active) return;
    let stopped = false;
    const timer = setInterval(() => {
      if (!countdownRuns()) void poll(() => stopped);
    }, SILENCE_POLL_MS);
    return () => {
      stopped = true;
      clearInterval(timer);
    };
  }, [active, countdownRuns]);
}

/** The countdown of the take whose phase `phase` is (`phaseRef` its latest value); `stop` is the
 *  stop action, called as it is when the countdown runs out. */
export function useAutoStop(
  phase: RecordingPhase,
  phaseRef: RefObject<RecordingPhase>,
  stop: () => Promise<boolean>,
): AutoStop {
  const [pendingAutoStop, setPendingAutoStop] = useState<PendingAutoStop | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const latestStop = useRef(stop);
  useLayoutEffect(() => {
    latestStop.current = stop;
  });

  const cancelAutoStop = useCallback(() => {
    clearTimeout(timer.current);
    timer.current = undefined;
    setPendingAutoStop(null);
    void hideAutoStopToast();
  }, []);

  const requestAutoStop = useCallback(
    (reason: AutoStopReason) => {
      if (!isTakeRunning(phaseRef.current) || timer.current !== undefined) return;
      const pending: PendingAutoStop = { reason, fireAt: Date.now() + AUTO_STOP_COUNTDOWN_MS };
      setPendingAutoStop(pending);
      void showAutoStopToast(pending);
      timer.current = setTimeout(() => {
        timer.current = undefined;
        setPendingAutoStop(null);
        void hideAutoStopToast();
        void latestStop.current();
      }, AUTO_STOP_COUNTDOWN_MS);
    },
    [phaseRef],
  );

  // A countdown ends with the take it was counting down; pausing keeps it.
  useEffect(() => {
    if (!isTakeRunning(phase) && timer.current !== undefined) cancelAutoStop();
  }, [phase, cancelAutoStop]);

  // A countdown does not outlive its window's provider.
  useEffect(
    () => () => {
      if (timer.current === undefined) return;
      clearTimeout(timer.current);
      void hideAutoStopToast();
    },
    [],
  );

  const countdownRuns = useCallback(() => timer.current !== undefined, []);
  const stopOnSilence = useCallback(() => requestAutoStop("silence"), [requestAutoStop]);
  useSilencePoll(phase === "recording", countdownRuns, stopOnSilence);

  return { pendingAutoStop, requestAutoStop, cancelAutoStop };
}
