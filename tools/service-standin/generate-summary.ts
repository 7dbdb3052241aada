// The "generate-summary" function: a summary of the caller's own note made with a template the
// caller may read (their own or a built-in one), stored as a `note_summaries` row with that
// `template_id`; the note is then "ready". The text is made from the template's sections and the
// note's transcript; no model is acted out. A test makes it answer {error} with a script.
import { HttpError, isRecord, json, type StandinResponse } from "./http";
import { callerId, type Caller } from "./identity";
import type { StandinState } from "./state";

interface TemplateRow {
  id: string;
  name: string;
  sections: Array<{ title?: unknown }> | null;
}

function requiredId(body: unknown, field: string): string {
  const value = isRecord(body) ? body[field] : undefined;
  if (typeof value !== "string" || value === "") {
    throw new HttpError(400, { error: `${field} is required` });
  }
  return value;
}

/** Markdown with one heading per titled section, each holding the transcript's first line. */
export function summaryContent(template: TemplateRow, transcript: string | null): string {
  const gist = (transcript ?? "").split("\n")[0].trim() || "Nothing was said.";
  const titles = (Array.isArray(template.sections) ? template.sections : [])
    .map((section) => (typeof section.title === "string" ? section.title.trim() : ""))
    .filter((title) => title !== "");
  if (titles.length === 0) return `## Summary\n\n${gist}`;
  return titles.map((title) => `## ${title}\n\n${gist}`).join("\n\n");
}

export async function generateSummaryFunction(
  state: StandinState,
  caller: Caller,
  body: unknown,
): Promise<StandinResponse> {
  const userId = callerId(caller);
  if (userId === null) throw new HttpError(401, { error: "Unauthorized" });
  const noteId = requiredId(body, "noteId");
  const templateId = requiredId(body, "templateId");
  const [note] = await state.db.admin(
    "SELECT id, title, transcript FROM public.notes WHERE id::text = $1 AND user_id = $2",
    [noteId, userId],
  );
  if (!note) throw new HttpError(404, { error: "Note not found" });
  const [template] = (await state.db.admin(
    `SELECT id, name, sections FROM public.summary_templates
     WHERE id::text = $1 AND (user_id IS NULL OR user_id = $2)`,
    [templateId, userId],
  )) as unknown as TemplateRow[];
  if (!template) throw new HttpError(404, { error: "Template not found" });
  const [summary] = await state.db.admin(
    `INSERT INTO public.note_summaries (note_id, user_id, title, content, template_id)
     VALUES ($1, $2, $3, $4, $5) RETURNING id`,
    [
      note.id,
      userId,
      note.title ?? null,
      summaryContent(template, note.transcript as string),
      template.id,
    ],
  );
  await state.db.admin("UPDATE public.notes SET status = 'ready' WHERE id = $1", [note.id]);
  return json(200, { success: true, summaryId: summary.id });
}
