// One note of the list: its icon or check box, title and status, linked meeting, time line with
// duration, merged files and tasks, its labels, and the row menu.
import {
  AlertCircle,
  Calendar,
  Check,
  CheckCircle2,
  Clock,
  Files,
  FileText,
  GitMerge,
  LoaderCircle,
} from "lucide-react";
import { memo, useState } from "react";
import { useTranslation } from "react-i18next";
import { joinClassNames } from "../../platform/ui/classes";
import type { Label } from "../labels/label-service";
import { labelColorVar, labelTint, normalizeLabelColor } from "../labels/palette";
import type { TaskCount } from "./feed-queries";
import type { FeedNote } from "./feed-types";
import { taskChipLabel } from "./list-page-model";
import { formatDuration, formatNoteTime } from "./note-format";
import { NoteRowMenu } from "./NoteRowMenu";
import type { NoteRowHandlers } from "./use-notes-list-page";

const LABELS_SHOWN = 3;

export interface NoteRowProps {
  note: FeedNote;
  now: Date;
  selecting: boolean;
  selected: boolean;
  menuOpen: boolean;
  taskCount: TaskCount | undefined;
  labelsById: ReadonlyMap<string, Label>;
  archivedView: boolean;
  /** This note's audio is downloading. */
  downloading: boolean;
  /** When the row fades in; null: it shows at once. Only the first value counts. */
  fadeDelayMs: number | null;
  handlers: NoteRowHandlers;
}

function StatusBadge({ status }: { status: string | null }) {
  const badge = "flex shrink-0 items-center gap-1 rounded-full px-2 py-0.5 text-[11px] font-medium";
  switch (status) {
    case "pending":
      return (
        <span className={joinClassNames(badge, "bg-pending-bg text-pending-text")}>
          <Clock size={11} aria-hidden="true" />
          Pending
        </span>
      );
    case "processing":
      return (
        <span
          className={badge}
          style={{
            backgroundColor: "color-mix(in srgb, var(--velka-category-blue) 15%, transparent)",
            color: "var(--velka-category-blue)",
          }}
        >
          <LoaderCircle size={11} className="animate-spin" aria-hidden="true" />
          Processing
        </span>
      );
    case "failed":
      return (
        <span className={joinClassNames(badge, "bg-error-bg text-error")}>
          <AlertCircle size={11} aria-hidden="true" />
          Failed
        </span>
      );
    default:
      return null;
  }
}

function RowIcon({
  note,
  selecting,
  selected,
}: {
  note: FeedNote;
  selecting: boolean;
  selected: boolean;
}) {
  if (selecting) {
    return (
      <span
        aria-hidden="true"
        className={joinClassNames(
          "flex size-5 items-center justify-center rounded-md border",
          selected ? "border-foreground bg-foreground text-background" : "border-border",
        )}
      >
        {selected && <Check size={14} />}
      </span>
    );
  }
  const Icon =
    note.status === "processing"
      ? LoaderCircle
      : (note.audio_file_ids?.length ?? 0) > 1
        ? Files
        : FileText;
  return (
    <Icon
      size={18}
      aria-hidden="true"
      className={joinClassNames(
        "text-foreground-tertiary",
        note.status === "processing" && "animate-spin",
      )}
    />
  );
}

function TaskChip({ count }: { count: TaskCount }) {
  const finished = count.done >= count.total;
  return (
    <span
      aria-label={taskChipLabel(count)}
      className={joinClassNames(
        "flex items-center gap-0.5",
        finished ? "text-foreground-tertiary" : "text-foreground-secondary",
      )}
    >
      <CheckCircle2 size={12} aria-hidden="true" />
      <span aria-hidden="true">{`${count.done}/${count.total}`}</span>
    </span>
  );
}

function LabelChips({
  note,
  labelsById,
}: {
  note: FeedNote;
  labelsById: ReadonlyMap<string, Label>;
}) {
  const labels = note.labels ?? [];
  if (labels.length === 0) return null;
  return (
    <div className="mt-1.5 flex flex-wrap items-center gap-1">
      {labels.slice(0, LABELS_SHOWN).map((own) => {
        const label = labelsById.get(own.id) ?? own;
        const color = normalizeLabelColor(label.color);
        return (
          <span
            key={own.id}
            className="rounded-full px-2 py-0.5 text-[11px] font-medium"
            style={{ backgroundColor: labelTint(color, 12), color: labelColorVar(color) }}
          >
            {label.name}
          </span>
        );
      })}
      {labels.length > LABELS_SHOWN && (
        <span className="text-[11px] text-foreground-tertiary">{`+${labels.length - LABELS_SHOWN}`}</span>
      )}
    </div>
  );
}

export const NoteRow = memo(function NoteRow({
  note,
  now,
  selecting,
  selected,
  menuOpen,
  archivedView,
  downloading,
  taskCount,
  labelsById,
  fadeDelayMs,
  handlers,
}: NoteRowProps) {
  const { t } = useTranslation();
  const [delayMs] = useState(fadeDelayMs);
  const [shown, setShown] = useState(delayMs === null);
  const merged = note.audio_file_ids?.length ?? 0;
  const date = note.recorded_at ?? note.created_at;
  const duration = formatDuration(note.audio_files?.duration_sec);
  return (
    <div
      data-note-id={note.id}
      className={joinClassNames(
        "group relative flex items-start gap-3 rounded-xl px-3 py-2.5",
        // Once faded in, the row drops its animation: thousands of finished ones slow the page.
        !shown && "animate-fade-in [animation-fill-mode:backwards]",
        selected ? "bg-background-tertiary" : "hover:bg-background-secondary",
        // The row fades in and so stacks on its own: an open menu lifts it over the next rows.
        menuOpen && "z-30",
      )}
      style={shown ? undefined : { animationDelay: `${delayMs}ms` }}
      onAnimationEnd={(event) => {
        if (event.target === event.currentTarget) setShown(true);
      }}
    >
      <button
        type="button"
        aria-pressed={selecting ? selected : undefined}
        className="absolute inset-0 rounded-xl"
        aria-label={note.title || t("Untitled Note")}
        onClick={() => (selecting ? handlers.toggleSelected(note.id) : handlers.open(note.id))}
      />
      <span className="pointer-events-none mt-0.5 shrink-0">
        <RowIcon note={note} selecting={selecting} selected={selected} />
      </span>
      <div className="pointer-events-none min-w-0 flex-1">
        <div className="flex items-start gap-2">
          <span className="line-clamp-2 min-w-0 flex-1 text-sm font-medium break-words">
            {note.title || t("Untitled Note")}
          </span>
          <StatusBadge status={note.status} />
        </div>
        {note.linked_event_title && (
          <span className="mt-1 inline-flex max-w-full items-start gap-1 rounded-md bg-background-secondary px-1.5 py-0.5 text-[11px] text-foreground-secondary">
            <Calendar size={11} className="mt-0.5 shrink-0" aria-hidden="true" />
            <span className="line-clamp-2 break-words">{note.linked_event_title}</span>
          </span>
        )}
        <div className="mt-1 flex flex-wrap items-center gap-x-2 text-xs text-foreground-tertiary">
          <span>{formatNoteTime(date, now)}</span>
          {duration && <span>{duration}</span>}
          {merged > 1 && (
            <span className="flex items-center gap-0.5">
              <GitMerge size={12} aria-hidden="true" />
              {merged}
            </span>
          )}
          {taskCount && taskCount.total > 0 && <TaskChip count={taskCount} />}
        </div>
        <LabelChips note={note} labelsById={labelsById} />
      </div>
      {!selecting && (
        <NoteRowMenu
          note={note}
          open={menuOpen}
          archivedView={archivedView}
          downloading={downloading}
          handlers={handlers}
        />
      )}
    </div>
  );
});
