// Summary templates and the user's template preferences, with the pure helpers every template
// list shares: sections, icon, description line, categories, search, display order and groups.
import {
  Briefcase,
  Code,
  Crown,
  FileText,
  GraduationCap,
  Handshake,
  HardHat,
  HeartPulse,
  Mic,
  Package,
  Phone,
  Scale,
  Sparkles,
  TrendingUp,
  UserSearch,
  Users,
  type LucideIcon,
} from "lucide-react";
import { isText, isTextOrNone, objectShape, wellFormedEntries } from "../../platform/record-checks";

export interface TemplateSection {
  title: string;
  description: string;
}

export interface SummaryTemplate {
  id: string;
  user_id?: string | null;
  name: string;
  category: string;
  context: string | null;
  /** A JSON array of sections, or a text holding one. */
  sections: unknown;
  created_at?: string;
}

export interface TemplatePrefs {
  defaultTemplateId: string | null;
  starredIds: string[];
}

export const NO_TEMPLATE_PREFS: TemplatePrefs = { defaultTemplateId: null, starredIds: [] };

export const TEMPLATE_CATEGORIES = {
  general: "General",
  consulting: "Consulting",
  interview: "Interview",
  legal: "Legal",
  medical: "Medical",
  meeting: "Meeting",
  sales: "Sales",
  speech: "Speech",
  vc: "VC",
  it_engineering: "IT & Engineering",
  education: "Education",
  construction: "Construction",
  call: "Call",
  recruiting: "Recruiting",
  product: "Product",
  leadership: "Leadership",
} as const;

export type TemplateCategory = keyof typeof TEMPLATE_CATEGORIES;

export const CATEGORY_KEYS = Object.keys(TEMPLATE_CATEGORIES) as TemplateCategory[];

export const TEMPLATE_CATEGORY_ICONS: Readonly<Record<TemplateCategory, LucideIcon>> = {
  general: FileText,
  consulting: Handshake,
  interview: UserSearch,
  legal: Scale,
  medical: HeartPulse,
  meeting: Users,
  sales: TrendingUp,
  speech: Mic,
  vc: Briefcase,
  it_engineering: Code,
  education: GraduationCap,
  construction: HardHat,
  call: Phone,
  recruiting: UserSearch,
  product: Package,
  leadership: Crown,
};

const isCategory = (key: string): key is TemplateCategory =>
  Object.hasOwn(TEMPLATE_CATEGORIES, key);

/** The English label of a category; the key itself for an unknown one. */
export const categoryLabel = (key: string): string =>
  isCategory(key) ? TEMPLATE_CATEGORIES[key] : key;

const isStoredSection = objectShape<{ title: string; description?: string | null }>({
  title: isText,
  description: isTextOrNone,
});

/** The stored sections as a list: an array as it is, a text holding an array parsed; anything
 *  else gives none. A section without a text title is dropped and logged under `record`; a
 *  missing description reads as empty. */
export function parseTemplateSections(
  value: unknown,
  record = "summary_templates",
): TemplateSection[] {
  return wellFormedEntries(storedSectionList(value), isStoredSection, record).map(
    ({ title, description }) => ({ title, description: description ?? "" }),
  );
}

function storedSectionList(value: unknown): unknown {
  if (typeof value !== "string" || value === "") return value;
  try {
    return JSON.parse(value);
  } catch {
    return [];
  }
}

/** A template row as it enters the pages: its sections checked once, as a list. */
export const checkedTemplate = <T extends SummaryTemplate>(row: T): T => ({
  ...row,
  sections: parseTemplateSections(row.sections, `summary_templates ${String(row.id)}`),
});

export function templateIcon(template: Pick<SummaryTemplate, "name" | "category">): LucideIcon {
  if (template.name === "Adaptive Summary") return Sparkles;
  return isCategory(template.category) ? TEMPLATE_CATEGORY_ICONS[template.category] : FileText;
}

/** "2 sections: Summary, Next steps"; without sections the context, else "Adaptive summary". */
export function describeTemplate(template: Pick<SummaryTemplate, "sections" | "context">): string {
  const sections = parseTemplateSections(template.sections);
  if (sections.length > 0) {
    const plural = sections.length > 1 ? "s" : "";
    return `${sections.length} section${plural}: ${sections.map((s) => s.title).join(", ")}`;
  }
  return template.context || "Adaptive summary";
}

/** The categories the templates use, in the table's order. */
export function presentCategories(templates: readonly SummaryTemplate[]): TemplateCategory[] {
  const used = new Set(templates.map((template) => template.category));
  return CATEGORY_KEYS.filter((key) => used.has(key));
}

/** The templates of the category ("all" for every one) whose name, context or category label
 *  holds the query, ignoring letter case; a blank query keeps all. */
export function filterTemplates<T extends SummaryTemplate>(
  templates: readonly T[],
  category: string,
  query: string,
): T[] {
  const ofCategory =
    category === "all" ? [...templates] : templates.filter((t) => t.category === category);
  if (query.trim() === "") return ofCategory;
  const needle = query.toLowerCase();
  return ofCategory.filter((template) =>
    [template.name, template.context ?? "", categoryLabel(template.category)].some((text) =>
      text.toLowerCase().includes(needle),
    ),
  );
}

/** Default first, then starred, otherwise the loaded order. */
export function sortTemplatesForDisplay<T extends SummaryTemplate>(
  templates: readonly T[],
  prefs: TemplatePrefs,
): T[] {
  const rank = (template: T) =>
    template.id === prefs.defaultTemplateId ? 0 : prefs.starredIds.includes(template.id) ? 1 : 2;
  return [...templates].sort((a, b) => rank(a) - rank(b));
}

export type TemplateTab = "recommended" | "mine";

export type TemplateGroups<T> = Record<TemplateTab, T[]>;

/** Built-in templates and the user's starred or default ones are recommended; the user's own
 *  are "mine". */
export function groupTemplates<T extends SummaryTemplate>(
  templates: readonly T[],
  userId: string | null | undefined,
  prefs: TemplatePrefs,
): TemplateGroups<T> {
  const isOwn = (template: T) => Boolean(userId) && template.user_id === userId;
  const marked = (template: T) =>
    template.id === prefs.defaultTemplateId || prefs.starredIds.includes(template.id);
  return {
    recommended: templates.filter(
      (template) => template.user_id == null || (isOwn(template) && marked(template)),
    ),
    mine: templates.filter(isOwn),
  };
}

/** The starred list with the id removed when present, else appended. */
export const toggledStars = (starredIds: readonly string[], id: string): string[] =>
  starredIds.includes(id) ? starredIds.filter((starred) => starred !== id) : [...starredIds, id];

/** The default after toggling `id`: none when it was the default. */
export const toggledDefault = (current: string | null, id: string): string | null =>
  current === id ? null : id;

/** What the template form edits. */
export interface TemplateFormFields {
  name: string;
  category: string;
  context: string;
  sections: TemplateSection[];
}

/** A new template's form: general, with one blank section. */
export const emptyTemplateForm = (): TemplateFormFields => ({
  name: "",
  category: "general",
  context: "",
  sections: [{ title: "", description: "" }],
});

/** The form filled with a stored template. */
export const templateFormFields = (template: SummaryTemplate): TemplateFormFields => ({
  name: template.name,
  category: template.category,
  context: template.context ?? "",
  sections: parseTemplateSections(template.sections),
});

/** The sections kept when a template is written: those with a title that is not blank. */
export const sectionsToStore = (sections: readonly TemplateSection[]): TemplateSection[] =>
  sections.filter((section) => section.title.trim() !== "");
