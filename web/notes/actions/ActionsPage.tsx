// "/actions": the user's action items across all notes, open ones first, completed ones below and
// paged in as the user scrolls; kept current through realtime and restored on a quick return.
import { CircleCheck, LoaderCircle } from "lucide-react";
import { useTranslation } from "react-i18next";
import { ContentSpinner } from "../../platform/ui/Spinner";
import { NoteActionList } from "./NoteActionList";
import { isOpenTask } from "./task-model";
import { TaskDetailDialog } from "./TaskDetailDialog";
import { useActionsPage } from "./use-actions-page";

export function ActionsPage() {
  const { t } = useTranslation();
  const {
    tasks,
    loading,
    loadingMore,
    recentlyCompleted,
    selectedTask,
    selectTask,
    completeTask,
    reopenTask,
    toggleTask,
    dismissTask,
    updateTaskDueDate,
    finishTaskStrike,
    scrollAreaRef,
    onScroll,
    endMarkerRef,
  } = useActionsPage();
  const shown = tasks.filter((task) => task.status !== "dismissed");
  const open = shown.filter(isOpenTask).length;
  const allCaughtUp = open === 0 && shown.some((task) => task.status === "completed");

  return (
    <div
      data-page="ActionsPage"
      ref={scrollAreaRef}
      onScroll={onScroll}
      data-testid="actions-scroll"
      className="h-full overflow-y-auto"
    >
      <div className="mx-auto flex w-full max-w-2xl flex-col gap-4 px-4 py-6">
        <header>
          <h1 className="text-xl font-semibold">{t("Actions")}</h1>
          <p className="text-sm text-foreground-secondary">
            {t("{{count}} pending", { count: open })}
          </p>
        </header>
        {loading ? (
          <ContentSpinner />
        ) : tasks.length === 0 ? (
          <EmptyBlock
            title={t("No tasks yet")}
            line={t("Tasks will be extracted automatically from your notes")}
          />
        ) : (
          <>
            <NoteActionList
              tasks={tasks}
              recentlyCompletedTaskIds={recentlyCompleted}
              onToggle={toggleTask}
              onOpen={selectTask}
              onDismiss={dismissTask}
              onStrikeFinished={finishTaskStrike}
            />
            {allCaughtUp && (
              <EmptyBlock title={t("All caught up!")} line={t("No pending tasks right now")} />
            )}
          </>
        )}
        <div ref={endMarkerRef} data-testid="actions-end" className="h-px" />
        {loadingMore && (
          <div className="flex justify-center py-2" role="status" aria-label="Loading">
            <LoaderCircle size={18} className="animate-spin text-foreground-secondary" />
          </div>
        )}
      </div>
      <TaskDetailDialog
        task={selectedTask}
        onClose={() => selectTask(null)}
        onComplete={completeTask}
        onUncomplete={reopenTask}
        onDismiss={dismissTask}
        onUpdateDueDate={updateTaskDueDate}
      />
    </div>
  );
}

function EmptyBlock({ title, line }: { title: string; line: string }) {
  return (
    <div className="flex flex-col items-center gap-2 py-12 text-center">
      <CircleCheck size={32} className="text-foreground-secondary" aria-hidden="true" />
      <p className="font-medium">{title}</p>
      <p className="text-sm text-foreground-secondary">{line}</p>
    </div>
  );
}
