// The modal that picks a calendar event: "Past & Now" and "Upcoming", both paged from one anchor
// taken when the picker opens. It hands the choice back and leaves closing to its caller.
import { CalendarDays, X } from "lucide-react";
import { useId, useState } from "react";
import { createPortal } from "react-dom";
import { useTranslation } from "react-i18next";
import type { CalendarEvent } from "../../account/calendar-event";
import { joinClassNames } from "../../platform/ui/classes";
import { useLayer } from "../../platform/ui/use-layer";
import { CalendarEventList, type EventDirection } from "./CalendarEventList";

export interface MeetingPickerProps {
  onSelect: (event: CalendarEvent) => void;
  onClose: () => void;
}

const TABS: ReadonlyArray<{ direction: EventDirection; label: string }> = [
  { direction: "past", label: "Past & Now" },
  { direction: "upcoming", label: "Upcoming" },
];

export function MeetingPicker({ onSelect, onClose }: MeetingPickerProps) {
  const { t } = useTranslation();
  const [tab, setTab] = useState<EventDirection>("past");
  const [anchorISO] = useState(() => new Date().toISOString());
  const titleId = useId();
  const layer = useLayer({ onEscape: onClose });

  return createPortal(
    <div
      className="fixed inset-0 z-[100] flex items-center justify-center bg-black/40 p-4"
      data-testid="meeting-picker-backdrop"
      onClick={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div
        ref={layer}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        className="animate-scale-in flex outline-none max-h-[min(640px,100%)] w-full max-w-[28rem] flex-col rounded-2xl bg-card shadow-lg"
      >
        <div className="flex items-center gap-2 px-5 pt-5 pb-3">
          <CalendarDays size={18} className="text-foreground-secondary" aria-hidden="true" />
          <h2 id={titleId} className="min-w-0 flex-1 text-base font-semibold">
            {t("Select a meeting")}
          </h2>
          <button
            type="button"
            aria-label={t("Close")}
            className="rounded-lg p-1 text-foreground-secondary hover:bg-background-secondary"
            onClick={onClose}
          >
            <X size={18} aria-hidden="true" />
          </button>
        </div>
        <div role="tablist" className="mx-5 flex gap-1 rounded-xl bg-foreground/[0.05] p-1">
          {TABS.map(({ direction, label }) => (
            <button
              key={direction}
              type="button"
              role="tab"
              aria-selected={tab === direction}
              className={joinClassNames(
                "flex-1 rounded-lg px-3 py-1.5 text-sm font-medium",
                tab === direction
                  ? "bg-card text-foreground shadow-sm ring-1 ring-border"
                  : "text-foreground-secondary hover:text-foreground",
              )}
              onClick={() => setTab(direction)}
            >
              {t(label)}
            </button>
          ))}
        </div>
        <div className="min-h-0 flex-1 overflow-y-auto px-2 py-3">
          <CalendarEventList key={tab} direction={tab} anchorISO={anchorISO} onSelect={onSelect} />
        </div>
      </div>
    </div>,
    document.body,
  );
}
