// The overlay before a take: the linked meeting with its time and attendees, if any, then Start
// and Cancel.
import { CalendarDays, Mic } from "lucide-react";
import { useTranslation } from "react-i18next";
import type { CalendarEvent } from "../../account/calendar-event";
import { buttonClass } from "../../platform/ui/classes";
import { readAttendee, responseMark } from "./attendees";

export interface RecordingStartViewProps {
  selectedEvent: CalendarEvent | null;
  onStart: () => void;
  onCancelEvent: () => void;
  onClose: () => void;
}

const TIME_FORMAT: Intl.DateTimeFormatOptions = { hour: "numeric", minute: "2-digit" };

function EventSummary({ event }: { event: CalendarEvent }) {
  const { t } = useTranslation();
  const time = event.all_day
    ? t("All day")
    : [event.start_time, event.end_time]
        .map((iso) => new Date(iso).toLocaleTimeString(undefined, TIME_FORMAT))
        .join(" – ");
  const attendees = (event.attendees ?? []).map(readAttendee);
  return (
    <div className="flex w-full max-w-[22rem] flex-col items-center text-center">
      <span className="flex h-14 w-14 items-center justify-center rounded-full bg-background-secondary">
        <CalendarDays size={26} className="text-foreground" aria-hidden="true" />
      </span>
      <h2 className="mt-4 text-lg font-semibold text-foreground">{event.title}</h2>
      <p className="mt-1 text-sm text-foreground-secondary">{time}</p>
      {event.calendarName && (
        <p className="mt-0.5 text-xs text-foreground-tertiary">{event.calendarName}</p>
      )}
      {attendees.length > 0 && (
        <div className="mt-5 w-full text-left">
          <p className="mb-2 text-xs font-medium text-foreground-secondary">
            {t(attendees.length === 1 ? "{{count}} attendee" : "{{count}} attendees", {
              count: attendees.length,
            })}
          </p>
          <ul className="max-h-32 overflow-y-auto" data-testid="attendee-list">
            {attendees.map((attendee, index) => {
              const name = attendee.name ?? t("Unknown");
              const mark = responseMark(attendee.response);
              return (
                <li key={index} className="flex items-center gap-2 py-1 text-sm">
                  <span
                    aria-hidden="true"
                    className="flex h-6 w-6 shrink-0 items-center justify-center rounded-full text-xs font-semibold text-white"
                    style={{ background: attendee.self ? "#1a73e8" : "#5f6368" }}
                  >
                    {name.charAt(0).toUpperCase()}
                  </span>
                  <span className="min-w-0 flex-1 truncate text-foreground" title={attendee.email}>
                    {attendee.self ? `${name} ${t("(you)")}` : name}
                  </span>
                  {mark && <span style={{ color: mark.color }}>{mark.mark}</span>}
                </li>
              );
            })}
          </ul>
        </div>
      )}
    </div>
  );
}

export function RecordingStartView({
  selectedEvent,
  onStart,
  onCancelEvent,
  onClose,
}: RecordingStartViewProps) {
  const { t } = useTranslation();
  return (
    <div className="flex flex-1 flex-col items-center justify-center gap-6 overflow-y-auto px-6 py-8">
      {selectedEvent ? (
        <EventSummary event={selectedEvent} />
      ) : (
        <span className="flex h-16 w-16 items-center justify-center rounded-full bg-background-secondary">
          <Mic size={28} className="text-foreground" aria-hidden="true" />
        </span>
      )}
      <div className="flex flex-col items-center gap-3">
        <button type="button" className={buttonClass({ size: "lg" }, "min-w-40")} onClick={onStart}>
          {t("Start")}
        </button>
        <button
          type="button"
          className="text-sm text-foreground-secondary underline-offset-2 hover:underline"
          onClick={() => {
            if (selectedEvent) onCancelEvent();
            onClose();
          }}
        >
          {t("Cancel")}
        </button>
      </div>
    </div>
  );
}
