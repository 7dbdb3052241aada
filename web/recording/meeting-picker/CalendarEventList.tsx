// One tab of the meeting picker: the user's events before or after the anchor, a page of 30 at a
// time, the next page loaded when the end of the list scrolls into view.
import { ArrowRight, CalendarDays, LoaderCircle, MapPin, Video } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import type { CalendarEvent } from "../../account/calendar-event";
import { calendarService } from "../../account/integrations/calendar-service";
import { formatEventWhen } from "./format-event-when";

export const EVENT_PAGE_SIZE = 30;

export type EventDirection = "past" | "upcoming";

export interface CalendarEventListProps {
  direction: EventDirection;
  anchorISO: string;
  onSelect: (event: CalendarEvent) => void;
}

interface ListState {
  events: CalendarEvent[];
  loading: boolean;
  loadingMore: boolean;
  hasMore: boolean;
}

const FRESH: ListState = { events: [], loading: true, loadingMore: false, hasMore: true };

function EventRow({ event, onSelect }: { event: CalendarEvent; onSelect: () => void }) {
  const { t } = useTranslation();
  return (
    <button
      type="button"
      className="group flex w-full items-stretch gap-3 rounded-xl px-3 py-2.5 text-left hover:bg-background-secondary"
      onClick={onSelect}
    >
      <span
        aria-hidden="true"
        className="w-1 shrink-0 rounded-full"
        style={{ background: event.source === "outlook" ? "#2563eb" : "#16a34a" }}
      />
      <span className="min-w-0 flex-1">
        <span className="block truncate text-sm font-medium text-foreground">{event.title}</span>
        <span className="mt-0.5 flex flex-wrap items-center gap-x-2 gap-y-0.5 text-xs text-foreground-secondary">
          <span>{formatEventWhen(event.start_time, event.all_day, t)}</span>
          {event.calendarName && (
            <span className="rounded bg-background-tertiary px-1.5 py-px text-[10px]">
              {event.calendarName}
            </span>
          )}
          {event.location && (
            <span className="flex min-w-0 items-center gap-1">
              <MapPin size={11} aria-hidden="true" />
              <span className="truncate">{event.location}</span>
            </span>
          )}
          {event.conference_url && (
            <span className="flex items-center gap-1">
              <Video size={11} aria-hidden="true" />
              {t("Video call")}
            </span>
          )}
        </span>
      </span>
      <ArrowRight
        size={16}
        aria-hidden="true"
        className="self-center text-foreground-tertiary opacity-0 group-hover:opacity-100"
      />
    </button>
  );
}

/** Keyed by its direction and anchor by its caller, so that each list starts over. */
export function CalendarEventList({ direction, anchorISO, onSelect }: CalendarEventListProps) {
  const { t } = useTranslation();
  const [state, setListState] = useState<ListState>(FRESH);
  const latest = useRef(state);
  const sentinel = useRef<HTMLDivElement>(null);

  const setState = useCallback((next: ListState) => {
    latest.current = next;
    setListState(next);
  }, []);

  useEffect(() => {
    let dropped = false;
    calendarService
      .listEvents(direction, anchorISO, EVENT_PAGE_SIZE, 0)
      .then(
        (events) => ({ events, hasMore: events.length >= EVENT_PAGE_SIZE }),
        () => ({ events: [], hasMore: true }),
      )
      .then((page) => {
        if (!dropped) setState({ ...FRESH, ...page, loading: false });
      });
    return () => {
      dropped = true;
    };
  }, [direction, anchorISO, setState]);

  const loadMore = useCallback(async () => {
    const { loadingMore, hasMore, events } = latest.current;
    if (loadingMore || !hasMore) return;
    setState({ ...latest.current, loadingMore: true });
    let next: Partial<ListState>;
    try {
      const page = await calendarService.listEvents(
        direction,
        anchorISO,
        EVENT_PAGE_SIZE,
        events.length,
      );
      next = {
        events: [...latest.current.events, ...page],
        hasMore: page.length >= EVENT_PAGE_SIZE,
      };
    } catch {
      next = { hasMore: false };
    }
    setState({ ...latest.current, ...next, loadingMore: false });
  }, [direction, anchorISO, setState]);

  const watching = state.hasMore && !state.loading;
  useEffect(() => {
    const target = sentinel.current;
    if (!watching || !target) return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) void loadMore();
      },
      { threshold: 0.1 },
    );
    observer.observe(target);
    return () => observer.disconnect();
  }, [watching, loadMore]);

  if (state.loading) {
    return (
      <div role="status" aria-label="Loading" className="flex justify-center py-10">
        <LoaderCircle
          size={22}
          className="animate-spin text-foreground-secondary"
          aria-hidden="true"
        />
      </div>
    );
  }
  if (state.events.length === 0) {
    return (
      <div className="flex flex-col items-center gap-2 px-6 py-10 text-center">
        <CalendarDays size={28} className="text-foreground-tertiary" aria-hidden="true" />
        <p className="text-sm font-medium text-foreground">
          {t(direction === "past" ? "No past events" : "No upcoming events")}
        </p>
        <p className="text-xs text-foreground-secondary">
          {t("Connect a calendar in Settings to see events here")}
        </p>
      </div>
    );
  }
  return (
    <div className="flex flex-col gap-0.5" data-testid="calendar-event-list">
      {state.events.map((event) => (
        <EventRow key={event.id} event={event} onSelect={() => onSelect(event)} />
      ))}
      {state.hasMore && (
        <div ref={sentinel} data-testid="event-list-sentinel" className="flex justify-center py-3">
          {state.loadingMore && (
            <LoaderCircle
              size={18}
              className="animate-spin text-foreground-secondary"
              aria-hidden="true"
            />
          )}
        </div>
      )}
    </div>
  );
}
