// Turns the native meeting events into a detected-meeting toast, an automatic start, an automatic
// stop or an auto-stop countdown, as the user's meeting switches decide. Renders nothing.
import { useEffect, useRef } from "react";
import { MEETING_DETECTION_PLATFORM } from "../../platform/flags";
import { useBridgeEvent } from "../../platform/native/use-bridge-event";
import { showInfoToast, spawnMeetingToast } from "../overlay-launchers";
import { isCalendarPopupImminent } from "../reminders/reminder-timers";
import { isTakeRunning, useRecording } from "../RecordingProvider";
import {
  shouldAutoRecordOnMeetingStart,
  shouldCountdownOnMeetingEnd,
  shouldPromptOnMeetingStart,
  shouldStopImmediatelyOnMeetingEnd,
} from "./meeting-preferences";

export const MEETING_STARTED_EVENT = "velka:meeting:started";
export const MEETING_ENDED_EVENT = "velka:meeting:ended";
export const MEETING_PROMPT_THROTTLE_MS = 15_000;

interface MeetingEndedPayload {
  reason?: string;
}

export function MeetingPresence() {
  const recording = useRecording();
  const latest = useRef(recording);
  useEffect(() => {
    latest.current = recording;
  });
  const lastFireAt = useRef(0);
  const unmounted = useRef(false);
  useEffect(() => {
    unmounted.current = false;
    return () => {
      unmounted.current = true;
    };
  }, []);

  const onMeetingStarted = async (payload: unknown) => {
    if (unmounted.current || !MEETING_DETECTION_PLATFORM) return;
    console.debug("[MeetingPresence] meeting:started", payload);
    if (isTakeRunning(latest.current.phase)) {
      console.debug("[MeetingPresence] suppressed: already recording/paused");
      return;
    }
    const now = Date.now();
    if (now - lastFireAt.current < MEETING_PROMPT_THROTTLE_MS) {
      console.debug(
        `[MeetingPresence] throttled: ${(now - lastFireAt.current) / 1000}s since last fire`,
      );
      return;
    }
    if (await shouldAutoRecordOnMeetingStart()) {
      lastFireAt.current = now;
      if (await latest.current.startRecording()) {
        await showInfoToast({ title: "Recording started", body: "Meeting detected" }).catch(
          (error: unknown) =>
            console.error("[MeetingPresence] failed to spawn auto-record toast:", error),
        );
      }
      return;
    }
    if (isCalendarPopupImminent()) {
      console.debug("[MeetingPresence] suppressed: calendar popup imminent");
      return;
    }
    if (!(await shouldPromptOnMeetingStart())) {
      console.debug("[MeetingPresence] suppressed: setting disabled");
      return;
    }
    lastFireAt.current = now;
    await spawnMeetingToast({
      id: `detected-${Math.floor(now / 1000)}`,
      title: "Meeting detected",
      startIso: new Date(now).toISOString(),
    }).catch((error: unknown) =>
      console.error("[MeetingPresence] failed to spawn detected-meeting popup:", error),
    );
  };

  const onMeetingEnded = async (payload: MeetingEndedPayload | null) => {
    if (unmounted.current || !MEETING_DETECTION_PLATFORM) return;
    if (!isTakeRunning(latest.current.phase)) return;
    const reason = payload?.reason || "meeting-ended";
    if (await shouldStopImmediatelyOnMeetingEnd()) {
      latest.current.cancelAutoStop();
      if (await latest.current.handleStopAndUpload()) {
        const body = reason === "mic-released" ? "Microphone released" : "Meeting ended";
        await showInfoToast({ title: "Recording stopped", body }).catch((error: unknown) =>
          console.error("[MeetingPresence] failed to spawn auto-stop toast:", error),
        );
      }
      return;
    }
    if (await shouldCountdownOnMeetingEnd()) {
      latest.current.requestAutoStop(reason === "mic-released" ? "mic-released" : "meeting-ended");
    }
  };

  useBridgeEvent<unknown>(MEETING_STARTED_EVENT, (event) => void onMeetingStarted(event.payload));
  useBridgeEvent<MeetingEndedPayload | null>(
    MEETING_ENDED_EVENT,
    (event) => void onMeetingEnded(event.payload),
  );
  return null;
}
