// The hosted side of action items: reading and watching a note's items, the row writes of the
// item operations, and handing an item to the user's task application.
import { getUserSettings } from "../../account/user-settings";
import {
  addToAppleReminders,
  addToThings,
  isAppleRemindersConnected,
  isRemindersAvailable,
  isThingsConnected,
  isThingsInstalled,
  listTaskConnections,
  pushTaskToProvider,
  TASK_APPS,
} from "../../account/integrations/task-apps";
import { serviceClient } from "../../platform/service";
import { TASK_SELECT, type Task } from "./task-model";

/** A note's items of every status, earliest due first; null when the read gave no data. */
export async function loadNoteTasks(noteId: string): Promise<Task[] | null> {
  const { data } = await serviceClient
    .from("tasks")
    .select(TASK_SELECT)
    .eq("note_id", noteId)
    .order("time_to_trigger", { ascending: true });
  return (data as Task[] | null) ?? null;
}

/** Reads the note's items again on every change of them; the answer removes the channel. */
export function watchNoteTasks(noteId: string, onTasks: (tasks: Task[]) => void): () => void {
  const channel = serviceClient
    .channel(`tasks-${noteId}`)
    .on(
      "postgres_changes",
      { event: "*", schema: "public", table: "tasks", filter: `note_id=eq.${noteId}` },
      () => {
        void loadNoteTasks(noteId).then((tasks) => {
          if (tasks) onTasks(tasks);
        });
      },
    )
    .subscribe();
  return () => void serviceClient.removeChannel(channel);
}

type TaskRowChange = Partial<Pick<Task, "status" | "completed_at" | "time_to_trigger">>;

/** Writes the item's row; answers the service's error, if any. */
export async function writeTask(id: string, change: TaskRowChange): Promise<Error | null> {
  const { error } = await serviceClient.from("tasks").update(change).eq("id", id);
  return error ? new Error(error.message) : null;
}

/** The display name of a task application; "Reminders" for an unknown one. */
export function taskAppName(provider: string): string {
  return TASK_APPS.find((app) => app.id === provider)?.name ?? "Reminders";
}

/** The user's default task application when it can take items now, else null. */
export async function resolveDefaultTaskApp(): Promise<string | null> {
  const [available, settings] = await Promise.all([isRemindersAvailable(), getUserSettings()]);
  const provider = settings.defaultTaskProvider;
  if (!provider) return null;
  if (provider === "apple_reminders") {
    return available && isAppleRemindersConnected() ? provider : null;
  }
  if (provider === "things") {
    return available && isThingsConnected() && (await isThingsInstalled()) ? provider : null;
  }
  const connections = await listTaskConnections().catch(() => []);
  return connections.some((connection) => connection.provider === provider) ? provider : null;
}

/** Hands the item to the provider; answers Linear's issue id when there is one, else null, or
 *  throws the failure. */
async function handTaskToApp(
  task: Task,
  provider: string,
  dueIso: string | null,
): Promise<string | null> {
  const handOver = {
    title: task.description,
    notes: task.context,
    dueIso,
    urgency: task.urgency,
  };
  if (provider === "apple_reminders") return addToAppleReminders(handOver).then(() => null);
  if (provider === "things") return addToThings(handOver).then(() => null);
  const { providerTaskId, error } = await pushTaskToProvider(task.id, provider);
  if (error) throw error;
  return provider === "linear" ? providerTaskId : null;
}

export interface TaskAppAddition {
  /** Marks the item done once the application has it. */
  completeTask: (id: string) => void;
  toast: { success: (text: string) => void; error: (text: string) => void };
  t: (key: string, values?: Record<string, unknown>) => string;
}

export type TaskAppOutcome = { ok: true; message: string } | { ok: false };

/** Hands the item to the provider with the due time the dialog shows. Success completes the
 *  item and shows the message as a toast; a failure is logged and shown, leaving the item. */
export async function addTaskToApp(
  task: Task,
  provider: string,
  dueIso: string | null,
  { completeTask, toast, t }: TaskAppAddition,
): Promise<TaskAppOutcome> {
  const name = taskAppName(provider);
  try {
    const issueId = await handTaskToApp(task, provider, dueIso);
    const message = issueId
      ? t("Created {{id}} in Linear", { id: issueId })
      : t("Added to {{name}}", { name });
    completeTask(task.id);
    toast.success(message);
    return { ok: true, message };
  } catch (error) {
    console.warn("[reminders] failed to add task:", error);
    toast.error(t("Couldn't add to {{name}}", { name }));
    return { ok: false };
  }
}
