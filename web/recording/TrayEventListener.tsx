// Turns the tray menu's events and a meeting toast's "Start note-taking" into recording actions
// and navigation. Renders nothing.
import { useEffect, useRef } from "react";
import { useNavigate } from "react-router";
import type { CalendarEvent } from "../account/calendar-event";
import { calendarService } from "../account/integrations/calendar-service";
import { useBridgeEvent } from "../platform/native/use-bridge-event";
import { countManualMeetingStart } from "./meetings/auto-start-nudge-store";
import { isTakeRunning, useRecording } from "./RecordingProvider";

export const TRAY_QUICK_NOTE_EVENT = "velka:tray:quick-note";
export const TRAY_STOP_NOTE_EVENT = "velka:tray:stop-note";
export const TRAY_SETTINGS_EVENT = "velka:tray:settings";
/** Quick-note events are dropped for this long after a start attempt ended. */
export const QUICK_NOTE_SETTLE_MS = 500;

interface QuickNotePayload {
  eventId?: string;
  fromMeetingPopup?: boolean;
}

async function lookUpEvent(eventId: string | undefined): Promise<CalendarEvent | null> {
  if (!eventId) return null;
  try {
    return await calendarService.getEventById(eventId);
  } catch (error) {
    console.warn("[TrayEventListener] getEventById failed:", error);
    return null;
  }
}

export function TrayEventListener() {
  const recording = useRecording();
  const navigate = useNavigate();
  const latest = useRef({ recording, navigate });
  useEffect(() => {
    latest.current = { recording, navigate };
  });
  const starting = useRef(false);

  const onQuickNote = async (payload: QuickNotePayload | null) => {
    if (starting.current) return;
    const eventId = payload?.eventId;
    const fromMeetingPopup = payload?.fromMeetingPopup === true;
    if (isTakeRunning(latest.current.recording.phase)) {
      const event = await lookUpEvent(eventId);
      if (event) latest.current.recording.openOverlayWithEvent(event);
      else latest.current.recording.openOverlay();
      return;
    }
    starting.current = true;
    try {
      const event = await lookUpEvent(eventId);
      if (event) latest.current.recording.setSelectedEvent(event);
      if ((await latest.current.recording.startRecording()) && fromMeetingPopup) {
        countManualMeetingStart();
      }
    } finally {
      setTimeout(() => {
        starting.current = false;
      }, QUICK_NOTE_SETTLE_MS);
    }
  };

  useBridgeEvent<QuickNotePayload | null>(
    TRAY_QUICK_NOTE_EVENT,
    (event) => void onQuickNote(event.payload),
  );
  useBridgeEvent(TRAY_STOP_NOTE_EVENT, () => {
    if (isTakeRunning(latest.current.recording.phase)) {
      void latest.current.recording.handleStopAndUpload();
    }
  });
  useBridgeEvent(TRAY_SETTINGS_EVENT, () => void latest.current.navigate("/settings"));
  return null;
}
