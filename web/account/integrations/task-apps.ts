// The task applications an action item can be handed to: the table of applications, the probes of
// the device's own ones (reminders, Things), the user's connections to the cloud ones, and the
// hand-overs themselves: native commands for the device's applications, the hosted function
// "task-management-push" for the rest.
import { buildOAuthState } from "../../platform/auth/oauth-state";
import { invoke } from "../../platform/native";
import { getCurrentUser, serviceClient, WEB_APP_URL } from "../../platform/service";
import { OAUTH_PROVIDERS } from "../../platform/service/settings";
import { readLocalStorage, removeLocalStorage, writeLocalStorage } from "../../platform/storage";
import {
  authorisationUrl,
  googleAuthUrl,
  LINEAR_SCOPE,
  TICKTICK_SCOPE,
  TODOIST_SCOPE,
} from "./oauth-urls";

export interface TaskApp {
  id: string;
  name: string;
  iconFile: string;
  macOnly: boolean;
  isCloud: boolean;
  isIssueTracker: boolean;
}

const app = (
  id: string,
  name: string,
  iconFile: string,
  kind: "native" | "cloud" | "tracker",
): TaskApp => ({
  id,
  name,
  iconFile,
  macOnly: kind === "native",
  isCloud: kind !== "native",
  isIssueTracker: kind === "tracker",
});

export const TASK_APPS: readonly TaskApp[] = [
  app("apple_reminders", "Apple Reminders", "apple-reminders-icon.png", "native"),
  app("things", "Things", "things.png", "native"),
  app("google_tasks", "Google Tasks", "google-tasks-icon.png", "cloud"),
  app("todoist", "Todoist", "todoist-icon.jpg", "cloud"),
  app("ticktick", "TickTick", "tick-tick-icon.png", "cloud"),
  app("linear", "Linear", "linear-icon.png", "tracker"),
];

/** The default an application list falls back to: the first connected one in catalogue order
 *  (other than `except`), or null. */
export function firstConnectedTaskApp(connected: ReadonlySet<string>, except?: string) {
  return TASK_APPS.find((app) => app.id !== except && connected.has(app.id))?.id ?? null;
}

/** The web page that hands a task application's sign-in code back through the velka link. */
export const TASK_REDIRECT_URI = `${WEB_APP_URL}/auth/reminders`;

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

function setFlag(key: string, connected: boolean): void {
  if (connected) writeLocalStorage(key, "1");
  else removeLocalStorage(key);
}

export const setAppleRemindersConnected = (connected: boolean) =>
  setFlag(APPLE_REMINDERS_CONNECTED_KEY, connected);

export const setThingsConnected = (connected: boolean) => setFlag(THINGS_CONNECTED_KEY, connected);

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

/** Asks Things whether it lets the application in; rejects with the command's error text. */
export async function probeThings(): Promise<void> {
  await invoke("things_probe");
}

/** The sign-in page of a cloud task application, with a fresh state. */
export function buildTaskAuthUrl(provider: string): string {
  const state = buildOAuthState(provider);
  const redirect = ["redirect_uri", TASK_REDIRECT_URI] as const;
  switch (provider) {
    case "google_tasks":
      return googleAuthUrl("tasks", TASK_REDIRECT_URI, state);
    case "todoist":
      return authorisationUrl("todoist", "/oauth/authorize", [
        ["client_id", OAUTH_PROVIDERS.todoist.clientId],
        ["scope", TODOIST_SCOPE],
        ["state", state],
        redirect,
      ]);
    case "linear":
      return authorisationUrl("linear", "/oauth/authorize", [
        ["client_id", OAUTH_PROVIDERS.linear.clientId],
        redirect,
        ["response_type", "code"],
        ["scope", LINEAR_SCOPE],
        ["state", state],
      ]);
    default:
      return authorisationUrl("ticktick", "/oauth/authorize", [
        ["client_id", OAUTH_PROVIDERS.ticktick.clientId],
        ["scope", TICKTICK_SCOPE],
        ["state", state],
        redirect,
        ["response_type", "code"],
      ]);
  }
}

export interface LinearTeam {
  id: string;
  name: string;
  key: string;
}

async function callTaskAuth<T>(
  body: Record<string, unknown>,
): Promise<{ answer: T | null; error: Error | null }> {
  const { data, error } = await serviceClient.functions.invoke<T>("task-management-auth", {
    body,
  });
  if (error) return { answer: null, error: new Error(error.message) };
  return { answer: data ?? null, error: null };
}

type TaskConnectionAnswer = { connection: TaskConnection | null; error: Error | null };

async function connectionCall(body: Record<string, unknown>): Promise<TaskConnectionAnswer> {
  const { answer, error } = await callTaskAuth<{ connection?: TaskConnection | null }>(body);
  return { connection: answer?.connection ?? null, error };
}

/** Completes a cloud application's sign-in; a refusal is answered, never thrown. */
export function connectTaskApp(provider: string, code: string): Promise<TaskConnectionAnswer> {
  return connectionCall({ action: "connect", provider, code, redirectUri: TASK_REDIRECT_URI });
}

export async function disconnectTaskApp(connectionId: string): Promise<{ error: Error | null }> {
  const { error } = await callTaskAuth({ action: "disconnect", connectionId });
  return { error };
}

export async function listLinearTeams(
  connectionId: string,
): Promise<{ teams: LinearTeam[]; error: Error | null }> {
  const { answer, error } = await callTaskAuth<{ teams?: LinearTeam[] }>({
    action: "list_teams",
    connectionId,
  });
  return { teams: Array.isArray(answer?.teams) ? answer.teams : [], error };
}

export function setLinearTeam(
  connectionId: string,
  teamId: string,
  teamName: string,
): Promise<TaskConnectionAnswer> {
  return connectionCall({ action: "set_team", connectionId, teamId, teamName });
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

/** Everything the pages do with task applications, under the names the pages use. */
export const taskAppService = {
  isRemindersAvailable,
  isAppleRemindersConnected,
  setAppleRemindersConnected,
  isThingsConnected,
  setThingsConnected,
  isThingsInstalled,
  probeThings,
  addTaskToThings: addToThings,
  addTaskToReminders: addToAppleReminders,
  listTaskConnections,
  buildTaskAuthUrl,
  connectTaskApp,
  disconnectTaskApp,
  listLinearTeams,
  setLinearTeam,
  pushTaskToApp: pushTaskToProvider,
};
