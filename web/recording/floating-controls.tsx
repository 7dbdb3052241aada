// Controls of the recording flow that the signed-in frame mounts and whose behaviour is built with
// the recording flow: each draws its own floating element, or nothing while it has nothing to show.

export function CalendarReminderScheduler() {
  return null;
}

export function MeetingPresence() {
  return null;
}

export function TrayEventListener() {
  return null;
}

export { RecordingOverlay } from "./overlay/RecordingOverlay";
export { RecordingPill } from "./pill/RecordingPill";
export { UpdateBanner } from "./UpdateBanner";
