// A linked meeting's attendees as the meeting row shows them, read field by field from either
// calendar's attendee shape, and the linked meeting made from a calendar event row.
import type { CalendarAttendee, CalendarEvent } from "../../account/calendar-event";
import type { CalendarEventRow } from "../../account/integrations/calendar-service";

export interface ShownAttendee {
  name: string;
  address: string;
  response: string;
  self: boolean;
}

export function normalizeAttendee(attendee: CalendarAttendee): ShownAttendee {
  const inner = attendee.emailAddress;
  return {
    name: attendee.displayName || inner?.name || attendee.email || inner?.address || "Unknown",
    address: attendee.email || inner?.address || "",
    response: attendee.responseStatus || attendee.status?.response || "",
    self: attendee.self === true,
  };
}

export interface ResponseGlyph {
  glyph: string;
  tone: "green" | "red" | "amber" | "grey";
}

/** The mark of an attendee's response; null for none. */
export function responseGlyph(response: string): ResponseGlyph | null {
  if (response === "") return null;
  if (response === "accepted") return { glyph: "✓", tone: "green" };
  if (response === "declined") return { glyph: "✗", tone: "red" };
  if (response === "tentative") return { glyph: "?", tone: "amber" };
  return { glyph: "·", tone: "grey" };
}

export const attendeeCountText = (count: number) => `${count} attendee${count === 1 ? "" : "s"}`;

/** The shown name: " (you)" follows the user's own entry. */
export const attendeeLabel = (attendee: ShownAttendee) =>
  attendee.self ? `${attendee.name} (you)` : attendee.name;

/** The linked meeting kept by the page for a calendar event row. */
export function linkedMeeting(row: CalendarEventRow): CalendarEvent {
  return {
    id: row.id,
    title: row.title || "Untitled Event",
    start_time: row.start_time,
    end_time: row.end_time,
    all_day: row.all_day,
    location: row.location,
    conference_url: row.conference_url,
    source: "google",
    calendarName: "",
    attendees: row.attendees ?? [],
  };
}
