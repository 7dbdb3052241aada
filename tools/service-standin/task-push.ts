// The "task-management-push" function: hands one of the caller's action items to a task
// application the caller has connected. Nothing leaves the machine; Linear answers an issue id.
import { HttpError, isRecord, json, type StandinResponse } from "./http";
import { callerId, type Caller } from "./identity";
import type { StandinState } from "./state";

const PROVIDER_NAMES: Record<string, string> = {
  google_tasks: "Google Tasks",
  todoist: "Todoist",
  ticktick: "TickTick",
  linear: "Linear",
};

const issueNumbers = new WeakMap<StandinState, number>();

function nextIssueId(state: StandinState): string {
  const next = (issueNumbers.get(state) ?? 0) + 1;
  issueNumbers.set(state, next);
  return `VEL-${next}`;
}

export async function taskPushFunction(
  state: StandinState,
  caller: Caller,
  body: unknown,
): Promise<StandinResponse> {
  const userId = callerId(caller);
  if (userId === null) throw new HttpError(401, { error: "Unauthorized" });
  const taskId = isRecord(body) ? body.taskId : undefined;
  const provider = isRecord(body) ? body.provider : undefined;
  if (typeof taskId !== "string" || taskId === "") {
    throw new HttpError(400, { error: "taskId is required" });
  }
  if (typeof provider !== "string" || !Object.hasOwn(PROVIDER_NAMES, provider)) {
    throw new HttpError(400, { error: "Unsupported provider" });
  }
  const task = await state.db.admin(
    "SELECT id FROM public.tasks WHERE id::text = $1 AND user_id = $2",
    [taskId, userId],
  );
  if (task.length === 0) throw new HttpError(404, { error: "Task not found" });
  const connection = await state.db.admin(
    "SELECT id FROM public.task_management_connections WHERE user_id = $1 AND provider = $2",
    [userId, provider],
  );
  if (connection.length === 0) {
    throw new HttpError(400, { error: `${PROVIDER_NAMES[provider]} is not connected` });
  }
  if (provider !== "linear") return json(200, { success: true });
  const id = nextIssueId(state);
  return json(200, { success: true, providerTaskId: id, url: `https://linear.app/issue/${id}` });
}
