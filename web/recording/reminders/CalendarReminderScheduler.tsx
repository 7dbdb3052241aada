// Polls the upcoming calendar events and keeps one reminder armed per qualifying meeting: at once
// when mounted, every 45 s, when the window becomes visible and after a calendar resync.
import { useEffect, useRef } from "react";
import { calendarService } from "../../account/integrations/calendar-service";
import { CALENDARS_RESYNCED_EVENT } from "../../notes/list/notes-feed-store";
import { isDesktopRuntime } from "../../platform/windows/desktop-runtime";
import { isTakeRunning, useRecording } from "../RecordingProvider";
import { pruneNotified } from "./notified-store";
import { scheduleMeetingReminders } from "./reminder-timers";

export const REMINDER_POLL_MS = 45_000;
const HOURS_AHEAD = 24;
const HOURS_BACK = 1;

export function CalendarReminderScheduler() {
  const { phase } = useRecording();
  const phaseRef = useRef(phase);
  useEffect(() => {
    phaseRef.current = phase;
  });

  useEffect(() => {
    if (!isDesktopRuntime()) return;
    let mounted = true;
    const isRecording = () => isTakeRunning(phaseRef.current);
    const poll = async () => {
      if (!mounted) return;
      pruneNotified(Date.now());
      let events;
      try {
        events = await calendarService.getUpcomingEvents(HOURS_AHEAD, HOURS_BACK);
      } catch {
        return;
      }
      if (mounted) scheduleMeetingReminders(events, isRecording);
    };
    const pollNow = () => void poll();
    const onVisibility = () => {
      if (document.visibilityState === "visible") pollNow();
    };
    pollNow();
    const interval = setInterval(pollNow, REMINDER_POLL_MS);
    document.addEventListener("visibilitychange", onVisibility);
    window.addEventListener(CALENDARS_RESYNCED_EVENT, pollNow);
    return () => {
      mounted = false;
      clearInterval(interval);
      document.removeEventListener("visibilitychange", onVisibility);
      window.removeEventListener(CALENDARS_RESYNCED_EVENT, pollNow);
    };
  }, []);

  return null;
}
