// The actions page's reads across all notes: open items at once, completed ones page by page.
// Neither filters by user: the service answers only the rows the signed-in user may see.
import { serviceClient } from "../../platform/service";
import { TASK_SELECT, type Task } from "./task-model";

export const OPEN_TASKS_LIMIT = 200;
export const COMPLETED_PAGE_SIZE = 30;
export const COMPLETED_RELOAD_MAX = 300;

export type TaskRead = { data: Task[]; error: null } | { data: null; error: Error };

async function read(query: PromiseLike<{ data: unknown; error: { message: string } | null }>) {
  const { data, error } = await query;
  return (
    error
      ? { data: null, error: new Error(error.message) }
      : { data: (data as Task[]) ?? [], error }
  ) as TaskRead;
}

const tasks = () => serviceClient.from("tasks").select(TASK_SELECT);

export const actionsService = {
  listOpenTasks: (): Promise<TaskRead> =>
    read(
      tasks()
        .neq("status", "completed")
        .neq("status", "dismissed")
        .order("time_to_trigger", { ascending: true, nullsFirst: false })
        .range(0, OPEN_TASKS_LIMIT - 1),
    ),

  listCompletedTasks: (count: number, offset: number): Promise<TaskRead> =>
    read(
      tasks()
        .eq("status", "completed")
        .order("completed_at", { ascending: false, nullsFirst: false })
        .range(offset, offset + count - 1),
    ),

  /** Reads one item again; null when it cannot be read. */
  async readTask(id: string): Promise<Task | null> {
    const { data } = await tasks().eq("id", id).maybeSingle();
    return (data as Task | null) ?? null;
  },
};

/** How many completed items a reload fetches after `shown` were listed: whole pages, at most 300. */
export function completedReloadSize(shown: number): number {
  const pages = Math.max(1, Math.ceil(shown / COMPLETED_PAGE_SIZE));
  return Math.min(pages * COMPLETED_PAGE_SIZE, COMPLETED_RELOAD_MAX);
}
