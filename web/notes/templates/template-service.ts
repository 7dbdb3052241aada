// Templates and template preferences at the hosted service: the reads, the writes of the
// templates page, and the two preference toggles, which change the page first and take the
// change back when the service refuses it.
import type { Dispatch, SetStateAction } from "react";
import { serviceClient } from "../../platform/service";
import {
  checkedTemplate,
  toggledDefault,
  toggledStars,
  type SummaryTemplate,
  type TemplatePrefs,
  type TemplateSection,
} from "./template-model";

export const TEMPLATES_LIMIT = 1000;

/** The user's own and the built-in templates, oldest first, their sections checked; null when the
 *  read failed. */
export async function loadTemplates(
  userId: string,
  limit?: number,
): Promise<SummaryTemplate[] | null> {
  const query = serviceClient
    .from("summary_templates")
    .select("*")
    .or(`user_id.eq.${userId},user_id.is.null`)
    .order("created_at", { ascending: true });
  const { data, error } = await (limit === undefined ? query : query.limit(limit));
  return error ? null : ((data as SummaryTemplate[] | null) ?? []).map(checkedTemplate);
}

/** The user's preferences; null when the read failed or there is no row. */
export async function loadTemplatePrefs(userId: string): Promise<TemplatePrefs | null> {
  const { data, error } = await serviceClient
    .from("user_template_prefs")
    .select("default_template_id, starred_template_ids")
    .eq("user_id", userId)
    .maybeSingle<{ default_template_id: string | null; starred_template_ids: string[] | null }>();
  if (error || !data) return null;
  return {
    defaultTemplateId: data.default_template_id ?? null,
    starredIds: data.starred_template_ids ?? [],
  };
}

export interface TemplateFields {
  name: string;
  category: string;
  context: string;
  /** Only sections with a title. */
  sections: TemplateSection[];
}

const storedFields = ({ name, category, context, sections }: TemplateFields) => ({
  name: name.trim(),
  category,
  context: context.trim() || null,
  sections,
});

/** Stores a new template of the user; answers the stored row, or null when refused. */
export async function createTemplate(
  userId: string,
  fields: TemplateFields,
): Promise<SummaryTemplate | null> {
  const { data, error } = await serviceClient
    .from("summary_templates")
    .insert({ ...storedFields(fields), user_id: userId })
    .select()
    .single<SummaryTemplate>();
  return error ? null : checkedTemplate(data);
}

/** Changes a template's four fields; answers the values written, or null when refused. */
export async function updateTemplate(
  id: string,
  fields: TemplateFields,
): Promise<ReturnType<typeof storedFields> | null> {
  const values = storedFields(fields);
  const { error } = await serviceClient.from("summary_templates").update(values).eq("id", id);
  return error ? null : values;
}

/** Deletes a template; answers whether the service did. */
export async function deleteTemplate(id: string): Promise<boolean> {
  const { error } = await serviceClient.from("summary_templates").delete().eq("id", id);
  return !error;
}

async function writePrefs(userId: string, values: Record<string, unknown>) {
  const { error } = await serviceClient.from("user_template_prefs").upsert(
    { user_id: userId, ...values, updated_at: new Date().toISOString() },
    {
      onConflict: "user_id",
    },
  );
  return error;
}

type SetPrefs = Dispatch<SetStateAction<TemplatePrefs>>;

/** Stars or unstars a template; a refused write puts the old list back. */
export async function toggleTemplateStar(
  userId: string,
  prefs: TemplatePrefs,
  id: string,
  setPrefs: SetPrefs,
): Promise<void> {
  const previous = prefs.starredIds;
  const starredIds = toggledStars(previous, id);
  setPrefs((current) => ({ ...current, starredIds }));
  const error = await writePrefs(userId, { starred_template_ids: starredIds });
  if (error) {
    console.error("Failed to update starred templates:", error);
    setPrefs((current) => ({ ...current, starredIds: previous }));
  }
}

/** Makes a template the default, or clears the default when it is; a refused write puts the old
 *  default back. */
export async function toggleDefaultTemplate(
  userId: string,
  prefs: TemplatePrefs,
  id: string,
  setPrefs: SetPrefs,
): Promise<void> {
  const previous = prefs.defaultTemplateId;
  const defaultTemplateId = toggledDefault(previous, id);
  setPrefs((current) => ({ ...current, defaultTemplateId }));
  const error = await writePrefs(userId, { default_template_id: defaultTemplateId });
  if (error) {
    console.error("Failed to set default template:", error);
    setPrefs((current) => ({ ...current, defaultTemplateId: previous }));
  }
}
