// The Action tab: the note's items, or the empty state when none is left to show.
import { ListChecks } from "lucide-react";
import { useTranslation } from "react-i18next";
import { NoteActionList } from "../actions/NoteActionList";
import type { Task } from "../actions/task-model";
import type { TaskList } from "../actions/use-task-list";
import { EmptyState } from "./StatusPanels";

export function ActionTab({
  taskList,
  onOpen,
}: {
  taskList: TaskList;
  onOpen: (task: Task) => void;
}) {
  const { t } = useTranslation();
  const { tasks } = taskList;
  if (tasks.every((task) => task.status === "dismissed")) {
    return (
      <EmptyState
        icon={<ListChecks size={32} aria-hidden="true" />}
        title={t("No actions yet")}
        detail={t("Actions will appear here once your note is processed")}
      />
    );
  }
  return (
    <div className="px-4 py-4">
      <NoteActionList
        tasks={tasks}
        recentlyCompletedTaskIds={taskList.recentlyCompleted}
        onToggle={taskList.toggleTask}
        onOpen={onOpen}
        onDismiss={taskList.dismissTask}
        onStrikeFinished={taskList.finishTaskStrike}
      />
    </div>
  );
}
