// A list of action items in display order: "To Do" with the open ones, then "Completed".
import { Fragment } from "react";
import { useTranslation } from "react-i18next";
import { sortTasks, type Task } from "./task-model";
import { TaskCard } from "./TaskCard";

export interface NoteActionListProps {
  tasks: readonly Task[];
  recentlyCompletedTaskIds: ReadonlySet<string>;
  onToggle: (id: string) => void;
  onOpen: (task: Task) => void;
  onDismiss: (id: string) => void;
  onStrikeFinished: (id: string) => void;
}

export function NoteActionList({
  tasks,
  recentlyCompletedTaskIds,
  onToggle,
  onOpen,
  onDismiss,
  onStrikeFinished,
}: NoteActionListProps) {
  const { t } = useTranslation();
  const shown = sortTasks(tasks.filter((task) => task.status !== "dismissed"));
  const open = shown.filter((task) => task.status !== "completed").length;
  const firstCompleted = shown.findIndex((task) => task.status === "completed");
  return (
    <div className="flex flex-col gap-2">
      {open > 0 && <TaskHeading>{t("To Do ({{count}})", { count: open })}</TaskHeading>}
      <ul className="flex flex-col gap-2">
        {shown.map((task, index) => (
          <Fragment key={task.id}>
            {index === firstCompleted && (
              <li className="list-none pt-2">
                <TaskHeading>{t("Completed")}</TaskHeading>
              </li>
            )}
            <TaskCard
              task={task}
              onToggle={onToggle}
              onOpen={onOpen}
              onDismiss={onDismiss}
              justCompleted={recentlyCompletedTaskIds.has(task.id)}
              onStrikeFinished={onStrikeFinished}
            />
          </Fragment>
        ))}
      </ul>
    </div>
  );
}

export function TaskHeading({ children }: { children: string }) {
  return (
    <h2 className="text-xs font-semibold tracking-wide text-foreground-secondary uppercase">
      {children}
    </h2>
  );
}
