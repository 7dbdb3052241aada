// The upcoming calendar meetings above the notes, in a row that scrolls sideways; or the card that
// invites connecting a calendar, or the line that there is nothing coming.
import { CalendarPlus, Video } from "lucide-react";
import { useTranslation } from "react-i18next";
import { useNavigate } from "react-router";
import type { CalendarEvent } from "../../account/calendar-event";
import { openHttpsUrl } from "../../platform/native/open-external";
import { joinClassNames } from "../../platform/ui/classes";
import { meetingBadge, meetingDay, meetingTimes } from "./list-page-model";

export interface UpcomingMeetingsProps {
  events: readonly CalendarEvent[];
  hasCalendar: boolean | null;
  now: Date;
  onOpenEvent: (event: CalendarEvent) => void;
}

function MeetingCard({
  event,
  now,
  onOpen,
}: {
  event: CalendarEvent;
  now: Date;
  onOpen: () => void;
}) {
  const { t } = useTranslation();
  const badge = meetingBadge(event, now);
  return (
    <div
      role="button"
      tabIndex={0}
      data-event-id={event.id}
      className={joinClassNames(
        "relative flex w-[180px] shrink-0 cursor-pointer flex-col gap-1 rounded-xl p-3 text-left",
        badge?.kind === "now" ? "bg-background-tertiary" : "bg-background-secondary",
        badge?.kind === "soon" && "outline-[1.5px] outline-foreground outline-solid",
      )}
      onClick={onOpen}
      onKeyDown={(key) => {
        if (key.key === "Enter" || key.key === " ") onOpen();
      }}
    >
      <div className="flex items-center gap-1 text-[11px] text-foreground-secondary">
        <span className="min-w-0 flex-1 truncate">
          {meetingDay(new Date(event.start_time), now)} · {meetingTimes(event)}
        </span>
        {badge?.kind === "soon" && (
          <span
            data-testid="meeting-badge"
            className="rounded-full bg-foreground px-1.5 text-[10px] font-semibold text-background"
          >
            {`${badge.minutes}m`}
          </span>
        )}
        {badge?.kind === "now" && (
          <span
            data-testid="meeting-badge"
            className="rounded-full bg-[#1a73e8] px-1.5 text-[10px] font-semibold text-white"
          >
            Now
          </span>
        )}
      </div>
      <span className="line-clamp-2 text-sm font-medium break-words">
        {event.title || t("Untitled Event")}
      </span>
      {event.conference_url && (
        <button
          type="button"
          className="flex items-center gap-1 self-start text-xs font-medium text-[#1a73e8]"
          onClick={(click) => {
            click.stopPropagation();
            openHttpsUrl(event.conference_url);
          }}
          onKeyDown={(key) => key.stopPropagation()}
        >
          <Video size={12} aria-hidden="true" />
          {t("Join")}
        </button>
      )}
      {event.calendarName && (
        <span className="truncate text-[11px] text-foreground-tertiary">{event.calendarName}</span>
      )}
    </div>
  );
}

export function UpcomingMeetings({ events, hasCalendar, now, onOpenEvent }: UpcomingMeetingsProps) {
  const navigate = useNavigate();
  if (events.length === 0) {
    if (hasCalendar === false) {
      return (
        <button
          type="button"
          className="mx-4 mb-3 flex items-center gap-3 rounded-xl bg-background-secondary p-3 text-left"
          onClick={() => void navigate("/calendars")}
        >
          <CalendarPlus
            size={20}
            className="shrink-0 text-foreground-secondary"
            aria-hidden="true"
          />
          <span>
            <span className="block text-sm font-medium">Connect your calendar</span>
            <span className="block text-xs text-foreground-secondary">
              See upcoming meetings and auto-link notes
            </span>
          </span>
        </button>
      );
    }
    if (hasCalendar === true) {
      return <p className="mx-4 mb-3 text-xs text-foreground-tertiary">No upcoming events</p>;
    }
    return null;
  }
  return (
    <section className="mb-3" aria-label="Upcoming">
      <h2 className="px-4 pb-2 text-xs font-semibold text-foreground-secondary">
        Upcoming <span className="text-foreground-tertiary">{events.length}</span>
      </h2>
      <div className="flex gap-2 overflow-x-auto px-4 pb-1">
        {events.map((event) => (
          <MeetingCard key={event.id} event={event} now={now} onOpen={() => onOpenEvent(event)} />
        ))}
      </div>
    </section>
  );
}
