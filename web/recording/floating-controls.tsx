// Controls of the recording flow that the signed-in frame mounts and whose behaviour is built with
// the recording flow: each draws its own floating element, or nothing while it has nothing to show.

export { CalendarReminderScheduler } from "./reminders/CalendarReminderScheduler";
export { MeetingPresence } from "./meetings/MeetingPresence";
export { RecordingOverlay } from "./overlay/RecordingOverlay";
export { RecordingPill } from "./pill/RecordingPill";
export { TrayEventListener } from "./TrayEventListener";
export { UpdateBanner } from "./UpdateBanner";
