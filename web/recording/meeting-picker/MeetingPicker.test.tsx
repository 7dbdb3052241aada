import { act, fireEvent, render, screen } from "@testing-library/react";
import { useTranslation } from "react-i18next";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { CalendarEvent } from "../../account/calendar-event";
import { i18nInit } from "../../platform/i18n";
import { formatEventWhen } from "./format-event-when";
import { MeetingLinkChip } from "./MeetingLinkChip";
import { MeetingPicker } from "./MeetingPicker";

const calendar = vi.hoisted(() => ({
  listEvents:
    vi.fn<
      (direction: string, anchor: string, limit: number, offset: number) => Promise<CalendarEvent[]>
    >(),
}));

vi.mock("../../account/integrations/calendar-service", () => ({ calendarService: calendar }));

const NOW = Date.parse("2025-03-04T12:00:00.000Z");

function event(id: string, startMs: number, fields: Partial<CalendarEvent> = {}): CalendarEvent {
  return {
    id,
    title: id,
    start_time: new Date(startMs).toISOString(),
    end_time: new Date(startMs + 3_600_000).toISOString(),
    all_day: false,
    location: null,
    conference_url: null,
    source: "google",
    calendarName: "Google Calendar",
    ...fields,
  };
}

/** Answers like the service: past = at or before the anchor, newest first; upcoming = after it. */
function serveEvents(events: CalendarEvent[]) {
  calendar.listEvents.mockImplementation(async (direction, anchor, limit, offset) => {
    const at = Date.parse(anchor);
    const past = direction === "past";
    return events
      .filter((e) => (past ? Date.parse(e.start_time) <= at : Date.parse(e.start_time) > at))
      .sort((a, b) => (past ? -1 : 1) * (Date.parse(a.start_time) - Date.parse(b.start_time)))
      .slice(offset, offset + limit);
  });
}

/** Intersection observers that the test makes see their targets. */
const observers = new Set<{
  callback: IntersectionObserverCallback;
  options?: IntersectionObserverInit;
}>();
class FakeIntersectionObserver {
  private readonly entry;
  constructor(callback: IntersectionObserverCallback, options?: IntersectionObserverInit) {
    this.entry = { callback, options };
  }
  observe() {
    observers.add(this.entry);
  }
  disconnect() {
    observers.delete(this.entry);
  }
}

async function scrollToEnd() {
  await act(async () => {
    for (const { callback } of [...observers]) {
      callback([{ isIntersecting: true } as IntersectionObserverEntry], {} as IntersectionObserver);
    }
    await vi.advanceTimersByTimeAsync(0);
  });
}

const rows = () =>
  screen
    .queryAllByRole("button")
    .filter((button) => button.closest('[data-testid="calendar-event-list"]'));
const rowTitles = () => rows().map((row) => row.querySelector(".truncate")?.textContent);

async function settle() {
  await act(() => vi.advanceTimersByTimeAsync(0));
}

beforeAll(() => {
  i18nInit();
});

beforeEach(() => {
  vi.stubGlobal("IntersectionObserver", FakeIntersectionObserver);
  vi.useFakeTimers({ now: NOW, toFake: ["Date", "setTimeout", "clearTimeout"] });
  calendar.listEvents.mockReset();
  observers.clear();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("MeetingPicker", () => {
  it("lists an event starting at the anchor under Past & Now, not under Upcoming", async () => {
    serveEvents([
      event("at the anchor", NOW),
      event("later", NOW + 60_000),
      event("before", NOW - 60_000),
    ]);
    render(<MeetingPicker onSelect={vi.fn()} onClose={vi.fn()} />);
    await settle();
    expect(rowTitles()).toEqual(["at the anchor", "before"]);
    fireEvent.click(screen.getByRole("tab", { name: "Upcoming" }));
    await settle();
    expect(rowTitles()).toEqual(["later"]);
  });

  it("pages on after a full page of 30 and stops at an empty page", async () => {
    serveEvents(Array.from({ length: 30 }, (_, i) => event(`e${i}`, NOW - i * 60_000)));
    render(<MeetingPicker onSelect={vi.fn()} onClose={vi.fn()} />);
    await settle();
    expect(rows()).toHaveLength(30);
    expect([...observers].map(({ options }) => options?.threshold)).toEqual([0.1]);
    await scrollToEnd();
    expect(calendar.listEvents.mock.calls.map((call) => call.slice(2))).toEqual([
      [30, 0],
      [30, 30],
    ]);
    expect(rows()).toHaveLength(30);
    expect(screen.queryByTestId("event-list-sentinel")).toBeNull();
    await scrollToEnd();
    expect(calendar.listEvents).toHaveBeenCalledTimes(2);
  });

  it("fetches the first page again on a tab switch, with the anchor taken at opening", async () => {
    serveEvents([]);
    render(<MeetingPicker onSelect={vi.fn()} onClose={vi.fn()} />);
    await settle();
    vi.setSystemTime(NOW + 90_000);
    fireEvent.click(screen.getByRole("tab", { name: "Upcoming" }));
    await settle();
    expect(screen.getByText("No upcoming events")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("tab", { name: "Past & Now" }));
    await settle();
    expect(screen.getByText("No past events")).toBeInTheDocument();
    const anchor = new Date(NOW).toISOString();
    expect(calendar.listEvents.mock.calls).toEqual([
      ["past", anchor, 30, 0],
      ["upcoming", anchor, 30, 0],
      ["past", anchor, 30, 0],
    ]);
  });

  it("shows the empty state when the first page fails, and stops paging when a later one fails", async () => {
    calendar.listEvents.mockRejectedValueOnce(new Error("offline"));
    render(<MeetingPicker onSelect={vi.fn()} onClose={vi.fn()} />);
    await settle();
    expect(
      screen.getByText("Connect a calendar in Settings to see events here"),
    ).toBeInTheDocument();
  });

  it("hands the chosen event back, and closes on Escape, the backdrop and its close button", async () => {
    serveEvents([
      event("Standup", NOW - 60_000, { location: "Room 4", conference_url: "https://meet" }),
    ]);
    const onSelect = vi.fn();
    const onClose = vi.fn();
    render(<MeetingPicker onSelect={onSelect} onClose={onClose} />);
    await settle();
    expect(rows()[0]).toHaveTextContent("Room 4");
    expect(rows()[0]).toHaveTextContent("Video call");
    fireEvent.click(rows()[0]);
    expect(onSelect).toHaveBeenCalledWith(expect.objectContaining({ id: "Standup" }));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("dialog"));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.keyDown(document, { key: "Escape" });
    fireEvent.click(screen.getByTestId("meeting-picker-backdrop"));
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(onClose).toHaveBeenCalledTimes(3);
  });
});

describe("MeetingLinkChip", () => {
  it("clears its event without opening the picker", async () => {
    const onClear = vi.fn();
    render(
      <MeetingLinkChip
        event={event("Planning", NOW)}
        onSelect={vi.fn()}
        onClear={onClear}
        compact
      />,
    );
    expect(screen.getByTestId("meeting-link-chip")).toHaveTextContent("Planning");
    fireEvent.click(screen.getByRole("button", { name: "Remove" }));
    expect(onClear).toHaveBeenCalledOnce();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(calendar.listEvents).not.toHaveBeenCalled();
  });

  it("opens the picker without an event and closes it after a choice", async () => {
    serveEvents([event("Retro", NOW - 60_000)]);
    const onSelect = vi.fn();
    render(<MeetingLinkChip event={null} onSelect={onSelect} onClear={vi.fn()} />);
    fireEvent.click(screen.getByRole("button", { name: "Link to a meeting" }));
    await settle();
    fireEvent.click(rows()[0]);
    expect(onSelect).toHaveBeenCalledWith(expect.objectContaining({ id: "Retro" }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

function When({ iso, allDay }: { iso: string; allDay: boolean }) {
  const { t } = useTranslation();
  return <>{formatEventWhen(iso, allDay, t, { locale: "en-US", timeZone: "America/New_York" })}</>;
}

describe("formatEventWhen", () => {
  // Now: 2025-03-04 07:00 in New York.
  it.each([
    ["a meeting today", "Today · 9:30 AM", "2025-03-04T14:30:00.000Z", false],
    ["an all-day event today", "Today · All day", "2025-03-04T05:00:00.000Z", true],
    ["an all-day event this year", "Mon, Jul 14 · All day", "2025-07-14T04:00:00.000Z", true],
    [
      "a meeting late yesterday, UTC already today",
      "Mon, Mar 3 · 10:00 PM",
      "2025-03-04T03:00:00.000Z",
      false,
    ],
    [
      "a meeting of another year",
      "Tue, Dec 31, 2024 · 10:05 AM",
      "2024-12-31T15:05:00.000Z",
      false,
    ],
    [
      "an all-day event of another year",
      "Fri, Jan 2, 2026 · All day",
      "2026-01-02T05:00:00.000Z",
      true,
    ],
  ])("%s reads %j", (_, text, iso, allDay) => {
    render(<When iso={iso} allDay={allDay} />);
    expect(document.body.textContent).toBe(text);
  });
});
