// A view's list of action items with the item operations: each changes the list at once, then
// writes the row. Completing marks the item recently completed until its card's strike ends.
import { useCallback, useState, type Dispatch, type SetStateAction } from "react";
import type { Task } from "./task-model";
import { writeTask } from "./task-service";

export interface TaskList {
  tasks: Task[];
  setTasks: Dispatch<SetStateAction<Task[]>>;
  recentlyCompleted: ReadonlySet<string>;
  completeTask: (id: string) => void;
  reopenTask: (id: string) => void;
  toggleTask: (id: string) => void;
  dismissTask: (id: string) => void;
  /** Rejects with the service's error after putting the old due time back. */
  updateTaskDueDate: (id: string, dueIso: string) => Promise<void>;
  finishTaskStrike: (id: string) => void;
}

const withId = (set: ReadonlySet<string>, id: string) => new Set(set).add(id);
function withoutId(set: ReadonlySet<string>, id: string): ReadonlySet<string> {
  if (!set.has(id)) return set;
  const next = new Set(set);
  next.delete(id);
  return next;
}

export function useTaskList(initial: () => Task[] = () => []): TaskList {
  const [tasks, setTasks] = useState<Task[]>(initial);
  const [recentlyCompleted, setRecentlyCompleted] = useState<ReadonlySet<string>>(() => new Set());

  const patch = useCallback((id: string, change: Partial<Task>) => {
    setTasks((list) => list.map((task) => (task.id === id ? { ...task, ...change } : task)));
  }, []);

  const completeTask = useCallback(
    (id: string) => {
      const completedAt = new Date().toISOString();
      setRecentlyCompleted((set) => withId(set, id));
      patch(id, { status: "completed", completed_at: completedAt });
      void writeTask(id, { status: "completed", completed_at: completedAt });
    },
    [patch],
  );

  const reopenTask = useCallback(
    (id: string) => {
      setRecentlyCompleted((set) => withoutId(set, id));
      patch(id, { status: "pending", completed_at: null });
      void writeTask(id, { status: "pending", completed_at: null });
    },
    [patch],
  );

  const toggleTask = useCallback(
    (id: string) => {
      const task = tasks.find((candidate) => candidate.id === id);
      if (!task) return;
      if (task.status === "completed") reopenTask(id);
      else completeTask(id);
    },
    [tasks, completeTask, reopenTask],
  );

  const dismissTask = useCallback((id: string) => {
    setTasks((list) => list.filter((task) => task.id !== id));
    void writeTask(id, { status: "dismissed" });
  }, []);

  const updateTaskDueDate = useCallback(
    async (id: string, dueIso: string) => {
      const task = tasks.find((candidate) => candidate.id === id);
      if (!task) return;
      const previous = task.time_to_trigger ?? null;
      patch(id, { time_to_trigger: dueIso });
      const error = await writeTask(id, { time_to_trigger: dueIso });
      if (error) {
        patch(id, { time_to_trigger: previous });
        throw error;
      }
    },
    [tasks, patch],
  );

  const finishTaskStrike = useCallback((id: string) => {
    setRecentlyCompleted((set) => withoutId(set, id));
  }, []);

  return {
    tasks,
    setTasks,
    recentlyCompleted,
    completeTask,
    reopenTask,
    toggleTask,
    dismissTask,
    updateTaskDueDate,
    finishTaskStrike,
  };
}
