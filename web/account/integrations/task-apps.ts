// The task applications an action item can be handed to: the table of applications, the probes of
// the device's own ones (reminders, Things), the user's connections to the cloud ones, and the
// hand-overs themselves: native commands for the device's applications, the hosted function
// "task-management-push" for the rest.
import { invoke } from "../../platform/native";
import { getCurrentUser, serviceClient } from "../../platform/service";
import { readLocalStorage } from "../../platform/storage";

export interface TaskApp {
  id: string;
  name: string;
  iconFile: string;
  macOnly: boolean;
  isCloud: boolean;
  isIssueTracker: boolean;
}

const app = (id: string, name: string, kind: "native" | "cloud" | "tracker"): TaskApp => ({
  id,
  name,
  iconFile: `${id}.svg`,
  macOnly: kind === "native",
  isCloud: kind !== "native",
  isIssueTracker: kind === "tracker",
});

export const TASK_APPS: readonly TaskApp[] = [
  app("apple_reminders", "Apple Reminders", "native"),
  app("things", "Things", "native"),
  app("google_tasks", "Google Tasks", "cloud"),
  app("todoist", "Todoist", "cloud"),
  app("ticktick", "TickTick", "cloud"),
  app("linear", "Linear", "tracker"),
];

export const APPLE_REMINDERS_CONNECTED_KEY = "velka.reminders.appleConnected.v1";
export const THINGS_CONNECTED_KEY = "velka.reminders.thingsConnected.v1";

/** The priority a task application gets for an urgency: 1, 5 or 9, or null for an unknown one. */
export function urgencyToPriority(urgency: string | null | undefined): number | null {
  switch (urgency) {
    case "critical":
    case "high":
      return 1;
    case "medium":
      return 5;
    case "low":
      return 9;
    default:
      return null;
  }
}

let remindersAvailable: Promise<boolean> | null = null;

/** Whether the device offers reminders; asked once per page, a failing probe counting as no. */
export function isRemindersAvailable(): Promise<boolean> {
  remindersAvailable ??= invoke<boolean>("reminders_available").then(
    (answer) => answer === true,
    () => false,
  );
  return remindersAvailable;
}

export const isAppleRemindersConnected = () =>
  readLocalStorage(APPLE_REMINDERS_CONNECTED_KEY) === "1";

export const isThingsConnected = () => readLocalStorage(THINGS_CONNECTED_KEY) === "1";

/** Whether Things is installed; a failing probe counts as no. */
export async function isThingsInstalled(): Promise<boolean> {
  try {
    return (await invoke<boolean>("things_installed")) === true;
  } catch {
    return false;
  }
}

export interface TaskConnection {
  id: string;
  provider: string;
  provider_email: string | null;
  target_list_id: string | null;
  target_team_id: string | null;
  target_team_name: string | null;
}

/** The signed-in user's connections to cloud task applications; empty without a user or data. */
export async function listTaskConnections(): Promise<TaskConnection[]> {
  const user = await getCurrentUser();
  if (!user) return [];
  const { data } = await serviceClient
    .from("task_management_connections_safe")
    .select("id, provider, provider_email, target_list_id, target_team_id, target_team_name")
    .eq("user_id", user.id);
  return (data as TaskConnection[] | null) ?? [];
}

export interface TaskHandOver {
  title: string;
  notes: string | null | undefined;
  dueIso: string | null | undefined;
  urgency: string | null | undefined;
}

function reminderInput({ title, notes, dueIso, urgency }: TaskHandOver) {
  return {
    reminder: {
      title,
      notes: notes ?? null,
      dueIso: dueIso ?? null,
      priority: urgencyToPriority(urgency),
    },
  };
}

/** Adds the task to the device's reminders; rejects with the command's error text. */
export async function addToAppleReminders(task: TaskHandOver): Promise<void> {
  await invoke("add_task_to_reminders", reminderInput(task));
}

/** Adds the task to Things; rejects with the command's error text. */
export async function addToThings(task: TaskHandOver): Promise<void> {
  await invoke("add_task_to_things", reminderInput(task));
}

export interface TaskPushResult {
  providerTaskId: string | null;
  url: string | null;
  error: Error | null;
}

/** Hands an action item to a cloud task application; a refusal is answered, never thrown. */
export async function pushTaskToProvider(
  taskId: string,
  provider: string,
): Promise<TaskPushResult> {
  const { data, error } = await serviceClient.functions.invoke<{
    providerTaskId?: string | null;
    url?: string | null;
  }>("task-management-push", { body: { taskId, provider } });
  if (error) return { providerTaskId: null, url: null, error: new Error(error.message) };
  return { providerTaskId: data?.providerTaskId ?? null, url: data?.url ?? null, error: null };
}
