// The calendar work of every page: the user's calendar connections and their sign-ins, their
// events as `CalendarEvent`s, the links between notes and events, and the hosted sync.
import { serviceClient } from "../../platform/service";
import { OAUTH_PROVIDERS } from "../../platform/service/settings";
import type { CalendarAttendee, CalendarEvent } from "../calendar-event";
import { authorisationUrl, googleAuthUrl, OUTLOOK_SCOPE } from "./oauth-urls";

export interface CalendarConnection {
  id: string;
  user_id: string;
  provider: "google" | "outlook";
  provider_email: string | null;
  last_synced_at: string | null;
  created_at: string;
}

/** A row of "calendar_events" as the service stores it. */
export interface CalendarEventRow {
  id: string;
  title: string | null;
  start_time: string;
  end_time: string;
  all_day: boolean;
  location: string | null;
  conference_url: string | null;
  attendees: CalendarAttendee[] | null;
  is_cancelled: boolean;
  calendar_connection_id: string | null;
}

export type CalendarResult = { error: Error | null };
export type CalendarConnectResult = { connection: CalendarConnection | null; error: Error | null };

const NOT_AUTHENTICATED = "Not authenticated";
const UPCOMING_LIMIT = 30;
const HOUR_MS = 60 * 60 * 1000;

async function currentUserId(): Promise<string | null> {
  const { data } = await serviceClient.auth.getUser();
  return data.user?.id ?? null;
}

/** An error value carrying the service's message. */
function asError(error: { message: string } | null): Error | null {
  return error ? new Error(error.message) : null;
}

function toCalendarEvent(
  row: CalendarEventRow,
  providers: ReadonlyMap<string, string>,
): CalendarEvent {
  const outlook =
    row.calendar_connection_id !== null && providers.get(row.calendar_connection_id) === "outlook";
  return {
    id: row.id,
    title: row.title || "Untitled Event",
    start_time: row.start_time,
    end_time: row.end_time,
    all_day: row.all_day,
    location: row.location,
    conference_url: row.conference_url,
    source: outlook ? "outlook" : "google",
    calendarName: outlook ? "Outlook Calendar" : "Google Calendar",
    ...(row.attendees && row.attendees.length > 0 ? { attendees: row.attendees } : {}),
  };
}

async function callCalendarAuth(body: Record<string, unknown>): Promise<CalendarConnectResult> {
  const { data, error } = await serviceClient.functions.invoke<{
    connection?: CalendarConnection | null;
  }>("calendar-auth", { body });
  if (error) return { connection: null, error: asError(error) };
  return { connection: data?.connection ?? null, error: null };
}

async function connectionProviders(): Promise<Map<string, string>> {
  const connections = await calendarService.getConnections();
  return new Map(connections.filter((connection) => connection.id).map((c) => [c.id, c.provider]));
}

export const calendarService = {
  /** Google's consent page for reading the user's calendars. */
  buildGoogleAuthUrl(redirectUri: string, state?: string): string {
    return googleAuthUrl("calendar", redirectUri, state);
  },

  /** Microsoft's consent page ("common" tenant) for reading the user's calendars. */
  buildOutlookAuthUrl(redirectUri: string, state?: string): string {
    return authorisationUrl("microsoft", "/common/oauth2/v2.0/authorize", [
      ["client_id", OAUTH_PROVIDERS.microsoft.clientId],
      ["response_type", "code"],
      ["redirect_uri", redirectUri],
      ["scope", OUTLOOK_SCOPE],
      ["response_mode", "query"],
      ["state", state],
    ]);
  },

  /** Completes a Google sign-in (the function's default provider); never rejects for a refusal. */
  connectGoogleWithCode(code: string, redirectUri: string): Promise<CalendarConnectResult> {
    return callCalendarAuth({ action: "connect", code, redirectUri });
  },

  connectOutlookWithCode(code: string, redirectUri: string): Promise<CalendarConnectResult> {
    return callCalendarAuth({ action: "connect", provider: "outlook", code, redirectUri });
  },

  async disconnect(connectionId: string): Promise<CalendarResult> {
    const { error } = await callCalendarAuth({ action: "disconnect", connectionId });
    return { error };
  },

  /** The user's connections, newest first; empty when signed out or when the read fails. */
  async getConnections(): Promise<CalendarConnection[]> {
    const userId = await currentUserId();
    if (!userId) return [];
    const { data } = await serviceClient
      .from("calendar_connections_safe")
      .select("*")
      .eq("user_id", userId)
      .order("created_at", { ascending: false });
    return (data as CalendarConnection[] | null) ?? [];
  },

  /** Events starting from `hoursBack` hours ago to `hoursAhead` hours ahead, both ends included,
   *  earliest first, at most 30. */
  async getUpcomingEvents(hoursAhead = 24, hoursBack = 0): Promise<CalendarEvent[]> {
    const providers = await connectionProviders();
    const now = Date.now();
    const { data } = await serviceClient
      .from("calendar_events")
      .select("*")
      .eq("is_cancelled", false)
      .gte("start_time", new Date(now - hoursBack * HOUR_MS).toISOString())
      .lte("start_time", new Date(now + hoursAhead * HOUR_MS).toISOString())
      .order("start_time", { ascending: true })
      .limit(UPCOMING_LIMIT);
    return ((data as CalendarEventRow[] | null) ?? []).map((row) =>
      toCalendarEvent(row, providers),
    );
  },

  /** One page of events: "past" from `anchor` backwards (the anchor included), any other
   *  direction forwards from after it. */
  async listEvents(
    direction: "past" | "upcoming",
    anchor: string,
    limit: number,
    offset: number,
  ): Promise<CalendarEvent[]> {
    const providers = await connectionProviders();
    const past = direction === "past";
    const query = serviceClient.from("calendar_events").select("*").eq("is_cancelled", false);
    const { data } = await (past ? query.lte("start_time", anchor) : query.gt("start_time", anchor))
      .order("start_time", { ascending: !past })
      .range(offset, offset + limit - 1);
    return ((data as CalendarEventRow[] | null) ?? []).map((row) =>
      toCalendarEvent(row, providers),
    );
  },

  /** The event with `id`, or null (an empty id makes no request). */
  async getEventById(id: string): Promise<CalendarEvent | null> {
    if (!id) return null;
    const { data: row, error } = await serviceClient
      .from("calendar_events")
      .select("*")
      .eq("id", id)
      .maybeSingle<CalendarEventRow>();
    if (error || !row) return null;
    const providers = new Map<string, string>();
    if (row.calendar_connection_id) {
      const { data: connection } = await serviceClient
        .from("calendar_connections_safe")
        .select("provider")
        .eq("id", row.calendar_connection_id)
        .maybeSingle<{ provider: string }>();
      if (connection) providers.set(row.calendar_connection_id, connection.provider);
    }
    return toCalendarEvent(row, providers);
  },

  /** Links the note to the event (once, however often it is called). Never rejects. */
  async linkNoteToEvent(noteId: string, eventId: string): Promise<CalendarResult> {
    try {
      const userId = await currentUserId();
      if (!userId) return { error: new Error(NOT_AUTHENTICATED) };
      const { error } = await serviceClient
        .from("note_calendar_events")
        .upsert(
          { note_id: noteId, calendar_event_id: eventId, user_id: userId },
          { onConflict: "note_id,calendar_event_id" },
        );
      return { error: asError(error) };
    } catch (error) {
      return { error: error instanceof Error ? error : new Error(String(error)) };
    }
  },

  async unlinkNoteFromEvent(noteId: string, eventId: string): Promise<CalendarResult> {
    const { error } = await serviceClient
      .from("note_calendar_events")
      .delete()
      .eq("note_id", noteId)
      .eq("calendar_event_id", eventId);
    return { error: asError(error) };
  },

  /** The raw event rows linked to the note; empty when there are none or the read fails. */
  async getLinkedEvents(noteId: string): Promise<CalendarEventRow[]> {
    const { data } = await serviceClient
      .from("note_calendar_events")
      .select("calendar_event_id, calendar_events(*)")
      .eq("note_id", noteId);
    const links = (data as Array<{ calendar_events: CalendarEventRow | null }> | null) ?? [];
    return links.flatMap((link) => (link.calendar_events ? [link.calendar_events] : []));
  },

  /** Asks the service to copy the calendars' events again. */
  async syncNow(options: { connectionId?: string; force?: boolean } = {}): Promise<CalendarResult> {
    const body = {
      ...(options.connectionId ? { connectionId: options.connectionId } : {}),
      ...(options.force === true ? { force: true } : {}),
    };
    const { error } = await serviceClient.functions.invoke("calendar-sync", { body });
    return { error: asError(error) };
  },
};
