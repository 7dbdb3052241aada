// A calendar event as the calendar service answers it.

export interface CalendarAttendee {
  displayName?: string;
  email?: string;
  responseStatus?: string;
  self?: boolean;
  emailAddress?: { name?: string; address?: string };
  status?: { response?: string };
}

export interface CalendarEvent {
  id: string;
  title: string;
  start_time: string;
  end_time: string;
  all_day: boolean;
  location: string | null;
  conference_url: string | null;
  source: "google" | "outlook";
  calendarName: string;
  attendees?: CalendarAttendee[];
}
