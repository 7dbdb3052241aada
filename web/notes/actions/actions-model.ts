// Pure rules of the actions page's list: a page of completed items added to it, and a realtime
// change of the table applied to it.
import type { Task } from "./task-model";

export interface ActionsPaging {
  tasks: Task[];
  offset: number;
  hasMore: boolean;
}

/** Adds the page's items not yet listed; the offset advances by the whole page. */
export function appendCompletedPage(
  state: ActionsPaging,
  page: readonly Task[],
  pageSize: number,
): ActionsPaging {
  const listed = new Set(state.tasks.map((task) => task.id));
  const fresh = page.filter((task) => !listed.has(task.id));
  return {
    tasks: fresh.length > 0 ? [...state.tasks, ...fresh] : state.tasks,
    offset: state.offset + page.length,
    hasMore: page.length === pageSize,
  };
}

export type TaskChange =
  | { eventType: "INSERT"; new: Partial<Task> & { id: string } }
  | { eventType: "UPDATE"; new: Partial<Task> & { id: string } }
  | { eventType: "DELETE"; old: { id?: string } };

/** An update or delete applied to the list; an insert is read again by the caller first. */
export function applyTaskChange(tasks: Task[], change: TaskChange): Task[] {
  if (change.eventType === "DELETE") {
    return tasks.filter((task) => task.id !== change.old.id);
  }
  if (change.eventType === "INSERT") return tasks;
  const row = change.new;
  if (row.status === "dismissed") return tasks.filter((task) => task.id !== row.id);
  if (!tasks.some((task) => task.id === row.id)) return tasks;
  return tasks.map((task) =>
    task.id === row.id
      ? { ...task, ...row, notes: task.notes, owner_profile: task.owner_profile }
      : task,
  );
}

/** A re-read inserted item at the front of the list (once). */
export function withInsertedTask(tasks: Task[], task: Task): Task[] {
  return [task, ...tasks.filter((listed) => listed.id !== task.id)];
}
