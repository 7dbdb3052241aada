// The action item record as the pages read it, and the pure rules every view of items shares:
// the select list, the open states, the display order and the owner's name.

export const TASK_SELECT =
  "*, notes(title), owner_profile:speaker_profiles!tasks_speaker_profile_id_fkey(display_name)";

export type TaskStatus = "pending" | "triggered" | "completed" | "dismissed";

export interface Task {
  id: string;
  user_id: string;
  note_id: string | null;
  description: string;
  context?: string | null;
  urgency: string;
  status: TaskStatus | string;
  time_to_trigger?: string | null;
  completed_at?: string | null;
  created_at: string;
  speaker_raw_label?: string | null;
  speaker_profile_id?: string | null;
  notes?: { title: string | null } | null;
  owner_profile?: { display_name: string | null } | null;
}

export const isOpenTask = (task: Pick<Task, "status">) =>
  task.status !== "completed" && task.status !== "dismissed";

export const URGENCY_RANK: Readonly<Record<string, number>> = {
  critical: 0,
  high: 1,
  medium: 2,
  low: 3,
};

const urgencyRank = (urgency: string | null | undefined) =>
  (urgency && Object.hasOwn(URGENCY_RANK, urgency) ? URGENCY_RANK[urgency] : undefined) ??
  URGENCY_RANK.low;

/** Milliseconds of a timestamp; a missing or unreadable one counts as `missing`. */
function timeOf(value: string | null | undefined, missing: number): number {
  const ms = value ? Date.parse(value) : Number.NaN;
  return Number.isNaN(ms) ? missing : ms;
}

function compareTasks(a: Task, b: Task): number {
  const aDone = a.status === "completed";
  const bDone = b.status === "completed";
  if (aDone !== bDone) return aDone ? 1 : -1;
  if (aDone) {
    return timeOf(b.completed_at, -Infinity) - timeOf(a.completed_at, -Infinity) || 0;
  }
  return (
    urgencyRank(a.urgency) - urgencyRank(b.urgency) ||
    timeOf(a.time_to_trigger, Infinity) - timeOf(b.time_to_trigger, Infinity) ||
    timeOf(b.created_at, -Infinity) - timeOf(a.created_at, -Infinity) ||
    0
  );
}

/** The items in display order: open ones by urgency, due time and recency, then completed ones,
 *  latest first. The input is not changed. */
export function sortTasks<T extends Task>(tasks: readonly T[]): T[] {
  return [...tasks].sort(compareTasks);
}

/** "Speaker " and the number of a transcript label like "SPEAKER_007"; any other label unchanged;
 *  a blank one gives null. */
export function normalizeSpeakerLabel(label: string | null | undefined): string | null {
  const trimmed = (label ?? "").trim();
  if (!trimmed) return null;
  if (!trimmed.toLowerCase().startsWith("speaker")) return trimmed;
  const digitAt = trimmed.search(/\d/);
  if (digitAt < 0) return trimmed;
  const number = trimmed.slice(digitAt);
  if (!/^\d+$/.test(number)) return trimmed;
  return `Speaker ${number.replace(/^0+(?=\d)/, "")}`;
}

/** The owner's name: the linked profile's name, else the normalised speaker label, else null. */
export function taskOwnerName(task: Task): string | null {
  const profileName = task.owner_profile?.display_name?.trim();
  return profileName || normalizeSpeakerLabel(task.speaker_raw_label);
}
