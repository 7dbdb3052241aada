// The calendar event a recording or a note is linked to, with a button that clears the link; or,
// without one, the button that opens the meeting picker.
import { CalendarDays, Link2, X } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import type { CalendarEvent } from "../../account/calendar-event";
import { joinClassNames } from "../../platform/ui/classes";
import { formatEventWhen } from "./format-event-when";
import { MeetingPicker } from "./MeetingPicker";

export interface MeetingLinkChipProps {
  event: CalendarEvent | null | undefined;
  onSelect: (event: CalendarEvent) => void;
  onClear: () => void;
  compact?: boolean;
}

export function MeetingLinkChip({
  event,
  onSelect,
  onClear,
  compact = false,
}: MeetingLinkChipProps) {
  const { t } = useTranslation();
  const [picking, setPicking] = useState(false);
  const text = compact ? "text-xs" : "text-sm";

  if (event) {
    return (
      <div
        data-testid="meeting-link-chip"
        className={joinClassNames(
          "group flex max-w-full min-w-0 items-center gap-2 rounded-full border border-border bg-background-secondary",
          compact ? "px-2.5 py-1" : "px-3 py-1.5",
          text,
        )}
      >
        <CalendarDays
          size={compact ? 13 : 15}
          className="shrink-0 text-foreground-secondary"
          aria-hidden="true"
        />
        <span className="min-w-0 truncate font-medium text-foreground">{event.title}</span>
        <span className="shrink-0 text-foreground-secondary">
          {formatEventWhen(event.start_time, event.all_day, t)}
        </span>
        <button
          type="button"
          aria-label={t("Remove")}
          title={t("Remove")}
          className="shrink-0 rounded-full p-0.5 text-foreground-secondary opacity-0 group-hover:opacity-100 hover:bg-background-tertiary focus-visible:opacity-100"
          onClick={(click) => {
            click.stopPropagation();
            onClear();
          }}
        >
          <X size={compact ? 12 : 14} aria-hidden="true" />
        </button>
      </div>
    );
  }

  return (
    <>
      <button
        type="button"
        className={joinClassNames(
          "flex items-center gap-1.5 rounded-full border border-dashed border-border text-foreground-secondary hover:border-foreground-tertiary hover:text-foreground",
          compact ? "px-2.5 py-1" : "px-3 py-1.5",
          text,
        )}
        onClick={() => setPicking(true)}
      >
        <Link2 size={compact ? 13 : 15} aria-hidden="true" />
        {t("Link to a meeting")}
      </button>
      {picking && (
        <MeetingPicker
          onSelect={(chosen) => {
            onSelect(chosen);
            setPicking(false);
          }}
          onClose={() => setPicking(false)}
        />
      )}
    </>
  );
}
