// One action item in a list: a round check button, the description with its animated strike,
// the urgency, owner, due time and note, and a dismiss button under the pointer.
import { ChevronRight, Circle, CircleCheck, FileText, User, X } from "lucide-react";
import { useEffect, useState, type MouseEvent, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { joinClassNames } from "../../platform/ui/classes";
import { formatTaskCardTime } from "./task-dates";
import { taskOwnerName, type Task } from "./task-model";
import { UrgencyBadge } from "./UrgencyBadge";

export const STRIKE_DELAY_MS = 120;
export const STRIKE_END_MS = 520;

export interface TaskCardProps {
  task: Task;
  onToggle: (id: string) => void;
  onOpen: (task: Task) => void;
  onDismiss: (id: string) => void;
  justCompleted?: boolean;
  onStrikeFinished: (id: string) => void;
}

interface StrikeState {
  ticked: boolean;
  progress: 0 | 1;
  started: boolean;
}

const stateOfStatus = (completed: boolean): StrikeState => ({
  ticked: completed,
  progress: completed ? 1 : 0,
  started: completed,
});

const stop = (event: MouseEvent) => event.stopPropagation();

export function TaskCard({
  task,
  onToggle,
  onOpen,
  onDismiss,
  justCompleted = false,
  onStrikeFinished,
}: TaskCardProps) {
  const { t } = useTranslation();
  const completed = task.status === "completed";
  const [strike, setStrike] = useState<StrikeState>(() =>
    justCompleted ? { ticked: completed, progress: 0, started: true } : stateOfStatus(completed),
  );
  // Unless just completed, the card follows the status; a fresh completion starts the strike.
  const [followed, setFollowed] = useState({ completed, justCompleted });
  if (followed.completed !== completed || followed.justCompleted !== justCompleted) {
    setFollowed({ completed, justCompleted });
    if (!justCompleted) setStrike(stateOfStatus(completed));
    else if (!strike.started) {
      setStrike({ ticked: strike.ticked || completed, progress: 0, started: true });
    }
  }

  const striking = justCompleted && strike.started;
  useEffect(() => {
    if (!striking) return;
    const sweep = setTimeout(
      () => setStrike((current) => ({ ...current, progress: 1 })),
      STRIKE_DELAY_MS,
    );
    const finish = setTimeout(() => onStrikeFinished(task.id), STRIKE_END_MS);
    return () => {
      clearTimeout(sweep);
      clearTimeout(finish);
    };
  }, [striking, onStrikeFinished, task.id]);

  const toggle = (event: MouseEvent) => {
    event.stopPropagation();
    setStrike((current) =>
      current.ticked
        ? { ticked: false, progress: 0, started: false }
        : { ...current, ticked: true },
    );
    onToggle(task.id);
  };

  const owner = taskOwnerName(task);
  const due = formatTaskCardTime(task.time_to_trigger);
  const noteTitle = task.notes?.title ?? null;
  const completedWhen = formatTaskCardTime(task.completed_at);
  const dueAndNote = [
    due && <MetaItem key="due">{due}</MetaItem>,
    noteTitle && <NoteTitle key="note" title={noteTitle} />,
  ].filter(Boolean);
  const tags = [
    <UrgencyBadge key="urgency" urgency={task.urgency} />,
    task.status === "triggered" && (
      <span key="triggered" className="velka-badge text-[11px]">
        triggered
      </span>
    ),
  ];

  return (
    <li
      data-task-id={task.id}
      data-status={task.status}
      className={joinClassNames(
        "group relative flex cursor-pointer items-start gap-3 rounded-xl border border-border bg-card px-3 py-3 transition-opacity",
        strike.ticked && "opacity-60",
      )}
      onClick={() => onOpen(task)}
    >
      <button
        type="button"
        className="mt-0.5 shrink-0 text-foreground-secondary hover:text-foreground"
        title={strike.ticked ? t("Mark as pending") : t("Mark as completed")}
        aria-label={strike.ticked ? t("Mark as pending") : t("Mark as completed")}
        aria-pressed={strike.ticked}
        onClick={toggle}
      >
        {strike.ticked ? (
          <CircleCheck size={20} className="fill-green-600 text-background" aria-hidden="true" />
        ) : (
          <Circle size={20} aria-hidden="true" />
        )}
      </button>
      <div className="min-w-0 flex-1">
        <StruckText text={task.description} progress={strike.progress} />
        {strike.ticked ? (
          <div className="mt-1 flex flex-wrap items-center gap-x-3 gap-y-1 text-xs text-foreground-secondary">
            {completedWhen && <span>{t("Completed {{when}}", { when: completedWhen })}</span>}
            {noteTitle && <NoteTitle title={noteTitle} />}
          </div>
        ) : owner ? (
          <>
            <div className="mt-1 flex items-center gap-2 text-xs">
              {tags}
              <span className="ml-auto flex max-w-[46%] min-w-0 items-center gap-1 text-foreground-secondary">
                <User size={12} className="shrink-0" aria-hidden="true" />
                <span className="truncate">{owner}</span>
              </span>
            </div>
            {dueAndNote.length > 0 && (
              <div className="mt-1 flex flex-wrap items-center gap-x-3 gap-y-1 text-xs text-foreground-secondary">
                {dueAndNote}
              </div>
            )}
          </>
        ) : (
          <div className="mt-1 flex flex-wrap items-center gap-x-2 gap-y-1 text-xs text-foreground-secondary">
            {tags}
            {dueAndNote}
          </div>
        )}
        {!strike.ticked && task.context && (
          <p className="mt-1 line-clamp-2 text-xs text-foreground-secondary">{task.context}</p>
        )}
      </div>
      <span className="relative mt-0.5 h-5 w-5 shrink-0">
        <ChevronRight
          size={18}
          className="absolute inset-0 text-foreground-secondary group-hover:invisible"
          aria-hidden="true"
        />
        <button
          type="button"
          title={t("Dismiss")}
          aria-label={t("Dismiss")}
          className="invisible absolute inset-0 flex items-center justify-center rounded text-foreground-secondary group-hover:visible hover:text-red-600"
          onClick={(event) => {
            stop(event);
            onDismiss(task.id);
          }}
        >
          <X size={16} aria-hidden="true" />
        </button>
      </span>
    </li>
  );
}

/** The description, with a struck copy over it revealed from the left by `progress`. */
function StruckText({ text, progress }: { text: string; progress: 0 | 1 }) {
  return (
    <p className="relative text-sm font-medium text-foreground">
      <span>{text}</span>
      <span
        aria-hidden="true"
        data-strike-progress={progress}
        className="absolute inset-0 text-foreground-secondary line-through transition-[clip-path] duration-[360ms] ease-in-out"
        style={{ clipPath: `inset(0 ${(1 - progress) * 100}% 0 0)` }}
      >
        {text}
      </span>
    </p>
  );
}

function MetaItem({ children }: { children: ReactNode }) {
  return <span className="text-foreground-secondary">{children}</span>;
}

function NoteTitle({ title }: { title: string }) {
  return (
    <span className="flex min-w-0 items-center gap-1">
      <FileText size={12} className="shrink-0" aria-hidden="true" />
      <span className="truncate">{title}</span>
    </span>
  );
}
