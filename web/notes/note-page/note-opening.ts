// One opening of a note: the note, its summaries, items and markers read at once, the owner
// checked, then the templates and preferences of the signed-in user. A failed read answers null
// for its part, which the page leaves as it was.
import type { Task } from "../actions/task-model";
import { loadNoteTasks } from "../actions/task-service";
import { loadTemplatePrefs, loadTemplates } from "../templates/template-service";
import type { SummaryTemplate, TemplatePrefs } from "../templates/template-model";
import type { Note, NoteSummary, RecordingMarker } from "./note-records";
import { loadMarkers, loadNote, loadSummaries, signedInUserId } from "./note-service";

export interface OpenedNote {
  kind: "opened";
  note: Note;
  summaries: NoteSummary[] | null;
  tasks: Task[] | null;
  markers: RecordingMarker[] | null;
  templates: SummaryTemplate[] | null;
  prefs: TemplatePrefs | null;
}

export type Opening = OpenedNote | { kind: "missing" } | { kind: "foreign" };

export async function openNote(id: string): Promise<Opening> {
  const [note, summaries, tasks, markers] = await Promise.all([
    loadNote(id),
    loadSummaries(id),
    loadNoteTasks(id),
    loadMarkers(id),
  ]);
  if (!note) return { kind: "missing" };
  if (note.user_id !== (await signedInUserId())) return { kind: "foreign" };
  const userId = await signedInUserId();
  const [templates, prefs] = userId
    ? await Promise.all([loadTemplates(userId), loadTemplatePrefs(userId)])
    : [null, null];
  return { kind: "opened", note, summaries, tasks, markers, templates, prefs };
}

/** Both lists again, as a ready note or a tab change asks for them. */
export function refetchSummariesAndTasks(id: string) {
  return Promise.all([loadSummaries(id), loadNoteTasks(id)]);
}
