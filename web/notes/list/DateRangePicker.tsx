// The custom date filter's dialog: a month calendar on which the user picks the first and the last
// day of a range. It hands the range to the host and keeps nothing once closed.
import { ArrowRight, ChevronLeft, ChevronRight } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { buttonClass, joinClassNames } from "../../platform/ui/classes";
import { Dialog } from "../../platform/ui/Dialog";
import {
  isFutureDay,
  monthGrid,
  selectRangeDay,
  stepMonth,
  WEEKDAY_INITIALS,
  type DateRange,
  type MonthShown,
} from "./date-range";
import { formatShortDate } from "./note-format";

export interface DateRangePickerProps {
  open: boolean;
  initialStart: Date | null;
  initialEnd: Date | null;
  onApply: (start: Date, end: Date) => void;
  onClose: () => void;
}

/** Each opening, and each change of the initial dates while open, starts from those dates and
 *  the current month. */
export function DateRangePicker({
  open,
  initialStart,
  initialEnd,
  onApply,
  onClose,
}: DateRangePickerProps) {
  if (!open) return null;
  return (
    <RangePanel
      key={`${initialStart?.getTime()}-${initialEnd?.getTime()}`}
      initial={{ start: initialStart, end: initialEnd }}
      onApply={onApply}
      onClose={onClose}
    />
  );
}

interface RangePanelProps {
  initial: DateRange;
  onApply: (start: Date, end: Date) => void;
  onClose: () => void;
}

function RangePanel({ initial, onApply, onClose }: RangePanelProps) {
  const { t } = useTranslation();
  const [range, setRange] = useState<DateRange>(initial);
  const [shown, setShown] = useState<MonthShown>(() => {
    const now = new Date();
    return { year: now.getFullYear(), month: now.getMonth() };
  });
  const now = new Date();
  const { start, end } = range;
  const monthName = new Date(shown.year, shown.month, 1).toLocaleDateString(undefined, {
    month: "long",
    year: "numeric",
  });

  return (
    <Dialog
      title="Select Date Range"
      onBackdrop={onClose}
      onClose={onClose}
      onEscape={onClose}
      className="max-w-[340px]"
    >
      <div className="flex items-center gap-2 rounded-xl bg-background-secondary px-3 py-2 text-sm">
        <RangeEnd caption="From" date={start} missing="Select start" />
        <ArrowRight size={16} className="shrink-0 text-foreground-tertiary" aria-label="→" />
        <RangeEnd caption="To" date={end} missing="Select end" />
      </div>
      <div className="mt-3 flex items-center justify-between">
        <button
          type="button"
          aria-label={t("Previous month")}
          className="rounded-lg p-1.5 hover:bg-background-secondary"
          onClick={() => setShown(stepMonth(shown, -1))}
        >
          <ChevronLeft size={18} aria-hidden="true" />
        </button>
        <span className="text-sm font-semibold" data-testid="range-month">
          {monthName}
        </span>
        <button
          type="button"
          aria-label={t("Next month")}
          className="rounded-lg p-1.5 hover:bg-background-secondary"
          onClick={() => setShown(stepMonth(shown, 1))}
        >
          <ChevronRight size={18} aria-hidden="true" />
        </button>
      </div>
      <div className="mt-2 grid grid-cols-7 text-center text-xs text-foreground-tertiary">
        {WEEKDAY_INITIALS.map((initial) => (
          <span key={initial} className="py-1">
            {initial}
          </span>
        ))}
      </div>
      <div className="grid grid-cols-7">
        {monthGrid(shown.year, shown.month).map((day, index) =>
          day ? (
            <DayCell
              key={index}
              day={day}
              range={range}
              today={sameDay(day, now)}
              disabled={isFutureDay(day, now)}
              onPick={() => setRange(selectRangeDay(range, day))}
            />
          ) : (
            <span key={index} aria-hidden="true" />
          ),
        )}
      </div>
      <div className="mt-4 flex justify-end gap-2">
        <button
          type="button"
          className={buttonClass({ variant: "ghost", size: "sm" })}
          onClick={() => setRange({ start: null, end: null })}
        >
          {t("Clear")}
        </button>
        <button
          type="button"
          className={buttonClass({ size: "sm" })}
          disabled={!start || !end}
          onClick={() => start && end && onApply(start, end)}
        >
          {t("Apply")}
        </button>
      </div>
    </Dialog>
  );
}

function RangeEnd({
  caption,
  date,
  missing,
}: {
  caption: string;
  date: Date | null;
  missing: string;
}) {
  return (
    <div className="min-w-0 flex-1">
      <div className="text-xs text-foreground-tertiary">{caption}</div>
      <div
        className={joinClassNames("truncate", date ? "font-medium" : "text-foreground-secondary")}
      >
        {date ? formatShortDate(date) : missing}
      </div>
    </div>
  );
}

const sameDay = (a: Date, b: Date) => a.toDateString() === b.toDateString();

interface DayCellProps {
  day: Date;
  range: DateRange;
  today: boolean;
  disabled: boolean;
  onPick: () => void;
}

function DayCell({ day, range: { start, end }, today, disabled, onPick }: DayCellProps) {
  const time = day.getTime();
  const isStart = start?.getTime() === time;
  const isEnd = end?.getTime() === time;
  const within = !!start && !!end && time > start.getTime() && time < end.getTime();
  const shaded = within || ((isStart || isEnd) && !!start && !!end && start < end);
  return (
    <div
      className={joinClassNames(
        "py-0.5 transition-colors duration-150",
        shaded && "bg-background-secondary",
        shaded && isStart && "rounded-l-full",
        shaded && isEnd && "rounded-r-full",
      )}
    >
      <button
        type="button"
        disabled={disabled}
        aria-pressed={isStart || isEnd}
        aria-current={today ? "date" : undefined}
        aria-label={day.toDateString()}
        className={joinClassNames(
          "mx-auto flex size-8 items-center justify-center rounded-full text-sm transition-colors duration-150",
          isStart || isEnd
            ? "bg-foreground font-bold text-background"
            : "hover:bg-background-tertiary disabled:hover:bg-transparent",
          today && !(isStart || isEnd) && "border border-foreground-tertiary",
          disabled && "cursor-default opacity-35",
        )}
        onClick={onPick}
      >
        {day.getDate()}
      </button>
    </div>
  );
}
