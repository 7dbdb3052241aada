// The side drawer of the templates page: one template to read (with default, star, edit and
// delete), or the form that creates or edits a template. The page owns every value.
import {
  CircleCheck,
  GripVertical,
  LayoutTemplate,
  LoaderCircle,
  Pencil,
  Plus,
  Save,
  Sparkles,
  Star,
  Trash2,
  User,
  X,
} from "lucide-react";
import { createElement, useEffect, useEffectEvent, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { buttonClass, fieldClass, joinClassNames } from "../../platform/ui/classes";
import {
  CATEGORY_KEYS,
  categoryLabel,
  parseTemplateSections,
  TEMPLATE_CATEGORIES,
  templateIcon,
  type SummaryTemplate,
  type TemplateSection,
} from "./template-model";
import type { DrawerMode } from "./use-templates-page";

export interface TemplateEditorDrawerProps {
  template: SummaryTemplate | null;
  mode: DrawerMode;
  isOwn: boolean;
  isDefault: boolean;
  isStarred: boolean;
  formName: string;
  formCategory: string;
  formContext: string;
  formSections: TemplateSection[];
  saving: boolean;
  onNameChange: (name: string) => void;
  onCategoryChange: (category: string) => void;
  onContextChange: (context: string) => void;
  onSectionsChange: (sections: TemplateSection[]) => void;
  onSave: () => void;
  onClose: () => void;
  onEdit: () => void;
  onBackToView: () => void;
  onDelete?: () => void;
  onToggleStar?: () => void;
  onSetDefault?: () => void;
}

export function TemplateEditorDrawer(props: TemplateEditorDrawerProps) {
  const { t } = useTranslation();
  const { template, mode, onClose, onBackToView } = props;
  const editingOwn = mode === "edit" && template !== null;
  const escape = useEffectEvent((event: KeyboardEvent) => {
    if (event.key !== "Escape") return;
    if (editingOwn) onBackToView();
    else onClose();
  });
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => escape(event);
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);

  const title =
    mode === "create" ? t("New Template") : mode === "edit" ? t("Edit Template") : template?.name;
  const form = mode === "create" || mode === "edit";

  return (
    <div className="fixed inset-0 z-[90] flex justify-end">
      <div
        className="animate-fade-in absolute inset-0 bg-black/40"
        aria-hidden="true"
        data-testid="template-drawer-backdrop"
        onClick={onClose}
      />
      <aside
        role="dialog"
        aria-modal="true"
        aria-label={title ?? ""}
        className="animate-slide-in-right relative flex h-full w-full max-w-[30rem] flex-col bg-card shadow-lg"
      >
        <header className="flex items-center gap-3 border-b border-border px-4 py-3">
          {editingOwn && (
            <button
              type="button"
              aria-label="Back"
              className="rounded-lg p-1 text-foreground-secondary hover:bg-background-secondary"
              onClick={onBackToView}
            >
              <X size={18} aria-hidden="true" />
            </button>
          )}
          <span className="flex h-9 w-9 shrink-0 items-center justify-center rounded-lg bg-background-secondary">
            {createElement(template ? templateIcon(template) : LayoutTemplate, {
              "size": 18,
              "aria-hidden": true,
            })}
          </span>
          <div className="min-w-0 flex-1">
            <h2 className="truncate text-base font-semibold">{title}</h2>
            {mode === "view" && template && (
              <p className="text-xs text-foreground-secondary">
                {categoryLabel(template.category)}
              </p>
            )}
          </div>
          <button
            type="button"
            aria-label="Close"
            className="rounded-lg p-1 text-foreground-secondary hover:bg-background-secondary"
            onClick={onClose}
          >
            <X size={18} aria-hidden="true" />
          </button>
        </header>
        {mode === "view" && template && <ViewActions {...props} />}
        <div className="min-h-0 flex-1 overflow-y-auto px-4 py-4">
          {form ? <TemplateForm {...props} /> : template && <TemplateView template={template} />}
        </div>
        {form && (
          <footer className="flex justify-end gap-2 border-t border-border px-4 py-3">
            <button
              type="button"
              className={buttonClass({ variant: "ghost", size: "sm" })}
              onClick={editingOwn ? onBackToView : onClose}
            >
              Cancel
            </button>
            <button
              type="button"
              className={buttonClass({ size: "sm" })}
              disabled={props.saving || props.formName.trim() === ""}
              onClick={props.onSave}
            >
              {props.saving ? (
                <LoaderCircle size={16} className="animate-spin" aria-hidden="true" />
              ) : (
                <Save size={16} aria-hidden="true" />
              )}
              {mode === "create" ? "Create" : "Save"}
            </button>
          </footer>
        )}
      </aside>
    </div>
  );
}

function ViewActions({
  isOwn,
  isDefault,
  isStarred,
  onSetDefault,
  onToggleStar,
  onEdit,
  onDelete,
}: TemplateEditorDrawerProps) {
  const small = buttonClass({ variant: "secondary", size: "sm" });
  return (
    <div className="flex flex-wrap gap-2 border-b border-border px-4 py-3">
      <button
        type="button"
        aria-pressed={isDefault}
        className={isDefault ? buttonClass({ size: "sm" }) : small}
        onClick={onSetDefault}
      >
        <CircleCheck size={16} aria-hidden="true" />
        {isDefault ? "Default" : "Set as Default"}
      </button>
      <button
        type="button"
        aria-pressed={isStarred}
        className={joinClassNames(small, isStarred && "!bg-[#fefce8] !text-[#b45309]")}
        onClick={onToggleStar}
      >
        <Star
          size={16}
          aria-hidden="true"
          className={joinClassNames(isStarred && "fill-amber-400 text-amber-500")}
        />
        {isStarred ? "Starred" : "Star"}
      </button>
      {isOwn && (
        <>
          <button type="button" className={small} onClick={onEdit}>
            <Pencil size={16} aria-hidden="true" />
            Edit
          </button>
          <button type="button" className={small} onClick={onDelete}>
            <Trash2 size={16} aria-hidden="true" />
            Delete
          </button>
        </>
      )}
    </div>
  );
}

function Label({ children, htmlFor }: { children: ReactNode; htmlFor?: string }) {
  return (
    <label htmlFor={htmlFor} className="mb-1 block text-xs font-medium text-foreground-secondary">
      {children}
    </label>
  );
}

function TemplateForm({
  formName,
  formCategory,
  formContext,
  formSections,
  onNameChange,
  onCategoryChange,
  onContextChange,
  onSectionsChange,
}: TemplateEditorDrawerProps) {
  const change = (index: number, field: keyof TemplateSection, value: string) =>
    onSectionsChange(
      formSections.map((section, at) => (at === index ? { ...section, [field]: value } : section)),
    );
  return (
    <div className="flex flex-col gap-4">
      <div>
        <Label htmlFor="template-name">Name</Label>
        <input
          id="template-name"
          autoFocus
          className={fieldClass}
          value={formName}
          placeholder="e.g. User Interview, Sprint Retro..."
          onChange={(event) => onNameChange(event.target.value)}
        />
      </div>
      <div>
        <Label htmlFor="template-category">Category</Label>
        <select
          id="template-category"
          className={fieldClass}
          value={formCategory}
          onChange={(event) => onCategoryChange(event.target.value)}
        >
          {CATEGORY_KEYS.map((key) => (
            <option key={key} value={key}>
              {TEMPLATE_CATEGORIES[key]}
            </option>
          ))}
        </select>
      </div>
      <div>
        <Label htmlFor="template-context">Meeting Context</Label>
        <textarea
          id="template-context"
          rows={3}
          className={fieldClass}
          value={formContext}
          placeholder="Overview of the meeting and goals for it..."
          onChange={(event) => onContextChange(event.target.value)}
        />
      </div>
      <div>
        <div className="mb-1 flex items-center justify-between">
          <span className="text-xs font-medium text-foreground-secondary">Sections</span>
          <button
            type="button"
            className={buttonClass({ variant: "ghost", size: "sm" })}
            onClick={() => onSectionsChange([...formSections, { title: "", description: "" }])}
          >
            <Plus size={14} aria-hidden="true" />
            Add Section
          </button>
        </div>
        {formSections.length === 0 ? (
          <p className="text-sm text-foreground-secondary">
            No sections — Velka will choose the best structure automatically.
          </p>
        ) : (
          <ol className="flex flex-col gap-2">
            {formSections.map((section, index) => (
              <li
                key={index}
                data-testid="template-section"
                className="rounded-xl border border-border p-2"
              >
                <div className="flex items-center gap-2">
                  <GripVertical
                    size={16}
                    className="shrink-0 text-foreground-secondary"
                    aria-hidden="true"
                  />
                  <input
                    className={fieldClass}
                    value={section.title}
                    placeholder="Section title"
                    onChange={(event) => change(index, "title", event.target.value)}
                  />
                  {formSections.length > 1 && (
                    <button
                      type="button"
                      aria-label="Remove section"
                      className="rounded-lg p-1 text-foreground-secondary hover:bg-background-secondary"
                      onClick={() => onSectionsChange(formSections.filter((_, at) => at !== index))}
                    >
                      <X size={16} aria-hidden="true" />
                    </button>
                  )}
                </div>
                <textarea
                  rows={2}
                  className={joinClassNames(fieldClass, "mt-2")}
                  value={section.description}
                  placeholder="What to capture in this section..."
                  onChange={(event) => change(index, "description", event.target.value)}
                />
              </li>
            ))}
          </ol>
        )}
      </div>
    </div>
  );
}

function TemplateView({ template }: { template: SummaryTemplate }) {
  const sections = parseTemplateSections(template.sections);
  const own = Boolean(template.user_id);
  const created = template.created_at
    ? new Date(template.created_at).toLocaleDateString(undefined, {
        year: "numeric",
        month: "short",
        day: "numeric",
      })
    : null;
  return (
    <div className="flex flex-col gap-4 text-sm">
      <div className="flex flex-wrap gap-2">
        <span className="velka-badge">{categoryLabel(template.category)}</span>
        <span className="velka-badge">{own ? "My Templates" : "Recommended"}</span>
      </div>
      {template.context && (
        <section>
          <h3 className="mb-1 text-xs font-semibold text-foreground-secondary">Meeting Context</h3>
          <p>{template.context}</p>
        </section>
      )}
      {sections.length > 0 ? (
        <section>
          <h3 className="mb-2 text-xs font-semibold text-foreground-secondary">
            {`Sections (${sections.length})`}
          </h3>
          <ol className="flex flex-col gap-2">
            {sections.map((section, index) => (
              <li key={index} className="rounded-xl bg-background-secondary p-3">
                <p className="font-medium">{section.title}</p>
                <p className="text-foreground-secondary">{section.description}</p>
              </li>
            ))}
          </ol>
        </section>
      ) : (
        <p className="text-foreground-secondary">
          Adaptive template — Velka will choose the best structure based on the recording content.
        </p>
      )}
      {created && (
        <footer className="flex items-center gap-2 border-t border-border pt-3 text-xs text-foreground-secondary">
          {own ? <User size={14} aria-hidden="true" /> : <Sparkles size={14} aria-hidden="true" />}
          <span>{own ? "My template" : "Recommended template"}</span>
          <span className="ml-auto">{`Created ${created}`}</span>
        </footer>
      )}
    </div>
  );
}
