// The labels of the overlay windows and the events the main window and the overlay pages send
// each other (always to every window).

export const AUTO_STOP_TOAST_LABEL = "auto-stop-toast";
export const INFO_TOAST_LABEL = "info-toast";
export const RECORDING_INDICATOR_LABEL = "recording-indicator";
export const MAIN_WINDOW_LABEL = "main";

/** Meeting reminder -> main window: start a note for this meeting. */
export const QUICK_NOTE_EVENT = "velka:tray:quick-note";
export interface QuickNotePayload {
  eventId?: string;
  fromMeetingPopup: true;
}

/** Auto-stop countdown -> main window, without payload. */
export const AUTO_STOP_KEEP_EVENT = "velka:autostop:keep";
export const AUTO_STOP_STOP_NOW_EVENT = "velka:autostop:stop-now";

/** Main window -> recording indicator. */
export const INDICATOR_STATE_EVENT = "velka:indicator:state";
export interface IndicatorState {
  phase: "recording" | "paused";
  /** Recorded whole seconds, paused time excluded. */
  elapsed: number;
  meetingTitle?: string | null;
}

/** Recording indicator -> main window, without payload. */
export const INDICATOR_TOGGLE_PAUSE_EVENT = "velka:indicator:toggle-pause";
export const INDICATOR_STOP_EVENT = "velka:indicator:stop";
export const INDICATOR_OPEN_EVENT = "velka:indicator:open";
