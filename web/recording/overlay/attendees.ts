// An attendee of a calendar event, read field by field from either of the two shapes the
// calendars send.
import type { CalendarAttendee } from "../../account/calendar-event";

export interface AttendeeRow {
  /** Null: show the translated "Unknown". */
  name: string | null;
  email: string;
  response: string;
  self: boolean;
}

export function readAttendee(attendee: CalendarAttendee): AttendeeRow {
  return {
    name:
      attendee.displayName ||
      attendee.emailAddress?.name ||
      attendee.email ||
      attendee.emailAddress?.address ||
      null,
    email: attendee.email || attendee.emailAddress?.address || "",
    response: attendee.responseStatus || attendee.status?.response || "",
    self: attendee.self === true,
  };
}

/** The mark of a response: accepted, declined, tentative, any other, or none. */
export function responseMark(response: string): { mark: string; color: string } | null {
  switch (response) {
    case "":
      return null;
    case "accepted":
      return { mark: "✓", color: "#16a34a" };
    case "declined":
      return { mark: "✗", color: "#dc2626" };
    case "tentative":
      return { mark: "?", color: "#d97706" };
    default:
      return { mark: "·", color: "#9ca3af" };
  }
}
