import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Standin } from "../../../tools/service-standin";
import { PASSWORD, startPageStandin, stopPageStandin } from "../../platform/service/page-standin";

type CalendarModule = typeof import("./calendar-service");

const NOW = Date.parse("2025-03-04T12:00:00.000Z");
const HOUR = 60 * 60 * 1000;
const at = (offsetMs: number) => new Date(NOW + offsetMs).toISOString();

let standin: Standin;
let userId: string;

beforeAll(async () => {
  standin = await startPageStandin();
});
afterAll(() => stopPageStandin(standin));

beforeEach(() => {
  standin.control.reset();
  userId = standin.control.addUser({ email: "ada@example.com", password: PASSWORD }).id;
  vi.resetModules();
  vi.restoreAllMocks();
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  vi.spyOn(Date, "now").mockReturnValue(NOW);
});

async function signedIn(): Promise<CalendarModule["calendarService"]> {
  const { serviceClient } = await import("../../platform/service/client");
  await serviceClient.auth.signInWithPassword({ email: "ada@example.com", password: PASSWORD });
  return (await import("./calendar-service")).calendarService;
}

function connection(provider: "google" | "outlook", createdAt: string) {
  const [row] = standin.control.insertRows("calendar_connections", [
    { user_id: userId, provider, access_token: "secret", created_at: createdAt },
  ]);
  return row.id as string;
}

function events(rows: Array<Record<string, unknown>>) {
  return standin.control.insertRows(
    "calendar_events",
    rows.map((row) => ({ user_id: userId, end_time: at(100 * HOUR), ...row })),
  );
}

const titles = (list: Array<{ title: string }>) => list.map((event) => event.title);

describe("calendarService", () => {
  it("lists the user's connections newest first, and none when signed out", async () => {
    connection("google", "2025-01-01T00:00:00Z");
    connection("outlook", "2025-02-01T00:00:00Z");
    const signedOut = (await import("./calendar-service")).calendarService;
    expect(await signedOut.getConnections()).toEqual([]);
    const service = await signedIn();
    const connections = await service.getConnections();
    expect(connections.map((row) => row.provider)).toEqual(["outlook", "google"]);
    expect(connections[0]).not.toHaveProperty("access_token");
  });

  it("maps events: untitled, the connection's provider, and google once it is gone", async () => {
    const outlook = connection("outlook", "2025-01-01T00:00:00Z");
    const attendees = [{ emailAddress: { name: "Bo", address: "bo@x.test" } }];
    const [untitled, fromOutlook] = events([
      { title: "", start_time: at(HOUR), calendar_connection_id: outlook },
      { title: "Review", start_time: at(2 * HOUR), calendar_connection_id: outlook, attendees },
      { title: "Loose", start_time: at(3 * HOUR), attendees: [] },
    ]);
    const service = await signedIn();
    const upcoming = await service.getUpcomingEvents();
    expect(
      upcoming.map(({ title, source, calendarName }) => ({ title, source, calendarName })),
    ).toEqual([
      { title: "Untitled Event", source: "outlook", calendarName: "Outlook Calendar" },
      { title: "Review", source: "outlook", calendarName: "Outlook Calendar" },
      { title: "Loose", source: "google", calendarName: "Google Calendar" },
    ]);
    expect(upcoming[1].attendees).toEqual(attendees);
    expect(upcoming[2]).not.toHaveProperty("attendees");
    expect(await service.getEventById(fromOutlook.id as string)).toMatchObject({
      source: "outlook",
    });

    standin.control.sql("DELETE FROM public.calendar_connections");
    expect(await service.getEventById(untitled.id as string)).toMatchObject({
      title: "Untitled Event",
      source: "google",
      calendarName: "Google Calendar",
    });
  });

  it("answers null for an empty id without a request, and for an unknown one", async () => {
    const service = await signedIn();
    standin.control.clearRequests();
    expect(await service.getEventById("")).toBeNull();
    expect(standin.control.requests()).toEqual([]);
    expect(await service.getEventById("5e0c9a9e-1111-4c1d-8d5e-000000000009")).toBeNull();
  });

  it("covers the next 24 hours by default, both ends included, at most 30, no cancelled ones", async () => {
    events([
      { title: "an hour ago", start_time: at(-HOUR) },
      { title: "now", start_time: at(0) },
      { title: "cancelled", start_time: at(HOUR), is_cancelled: true },
      { title: "in 24 h", start_time: at(24 * HOUR) },
      { title: "later", start_time: at(24 * HOUR + 1000) },
    ]);
    const service = await signedIn();
    expect(titles(await service.getUpcomingEvents())).toEqual(["now", "in 24 h"]);
    expect(titles(await service.getUpcomingEvents(1, 2))).toEqual(["an hour ago", "now"]);

    events(
      Array.from({ length: 31 }, (_, index) => ({
        title: `slot ${index}`,
        start_time: at(30 * HOUR + index * 60_000),
      })),
    );
    // 34 events fall in the next 48 hours: "now", "in 24 h", "later", then the slots.
    const many = await service.getUpcomingEvents(48);
    expect(many).toHaveLength(30);
    expect(many.at(-1)?.title).toBe("slot 26");
  });

  it("pages past events back from the anchor (included) and upcoming ones after it", async () => {
    events([
      { title: "before", start_time: at(-2 * HOUR) },
      { title: "anchor", start_time: at(0) },
      { title: "after", start_time: at(HOUR) },
      { title: "after that", start_time: at(2 * HOUR) },
    ]);
    const service = await signedIn();
    expect(titles(await service.listEvents("past", at(0), 30, 0))).toEqual(["anchor", "before"]);
    expect(titles(await service.listEvents("upcoming", at(0), 1, 1))).toEqual(["after that"]);
  });

  it("links a note to an event once, unlinks it, and hands out the raw linked rows", async () => {
    const service = await signedIn();
    const [note] = standin.control.insertRows("notes", [{ user_id: userId }]);
    const [event] = events([{ title: "", start_time: at(0) }]);
    const noteId = note.id as string;
    const eventId = event.id as string;

    expect(await service.linkNoteToEvent(noteId, eventId)).toEqual({ error: null });
    expect(await service.linkNoteToEvent(noteId, eventId)).toEqual({ error: null });
    expect(standin.control.rows("note_calendar_events")).toEqual([
      expect.objectContaining({ note_id: noteId, calendar_event_id: eventId, user_id: userId }),
    ]);
    const linked = await service.getLinkedEvents(noteId);
    expect(linked).toEqual([expect.objectContaining({ id: eventId, title: "" })]);

    expect(await service.unlinkNoteFromEvent(noteId, eventId)).toEqual({ error: null });
    expect(await service.getLinkedEvents(noteId)).toEqual([]);
  });

  it("refuses a link without a user and reports the table's refusal", async () => {
    const signedOut = (await import("./calendar-service")).calendarService;
    expect((await signedOut.linkNoteToEvent("n", "e")).error?.message).toBe("Not authenticated");
    const service = await signedIn();
    const { error } = await service.linkNoteToEvent(
      "5e0c9a9e-1111-4c1d-8d5e-000000000001",
      "5e0c9a9e-1111-4c1d-8d5e-000000000002",
    );
    expect(error?.message).toMatch(/row-level security|foreign key/);
  });

  it.each([
    [undefined, {}],
    [{ force: false }, {}],
    [{ force: true }, { force: true }],
    [
      { connectionId: "c1", force: true },
      { connectionId: "c1", force: true },
    ],
  ])("asks for a sync with %j as the body %j", async (options, body) => {
    standin.control.scriptFunction("calendar-sync", { body: {} });
    const service = await signedIn();
    expect(await service.syncNow(options)).toEqual({ error: null });
    const calls = standin.control.requests().filter((request) => request.path.endsWith("sync"));
    expect(calls.map((request) => request.body)).toEqual([body]);
  });

  it("answers a failed sync as its error", async () => {
    standin.control.scriptFunction("calendar-sync", { status: 500, body: { error: "down" } });
    const service = await signedIn();
    expect((await service.syncNow()).error).toBeInstanceOf(Error);
  });
});
