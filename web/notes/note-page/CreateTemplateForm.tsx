// The template drawer's form for a new template: name, category, meeting context and sections.
import { GripVertical, Plus, X } from "lucide-react";
import { useTranslation } from "react-i18next";
import {
  buttonClass,
  fieldClass,
  iconButtonClass,
  joinClassNames,
} from "../../platform/ui/classes";
import {
  CATEGORY_KEYS,
  TEMPLATE_CATEGORIES,
  type TemplateSection,
} from "../templates/template-model";

export interface TemplateFormFields {
  name: string;
  category: string;
  context: string;
  sections: TemplateSection[];
}

export const emptyTemplateForm = (): TemplateFormFields => ({
  name: "",
  category: "general",
  context: "",
  sections: [{ title: "", description: "" }],
});

export function CreateTemplateForm({
  fields,
  onChange,
}: {
  fields: TemplateFormFields;
  onChange: (fields: TemplateFormFields) => void;
}) {
  const { t } = useTranslation();
  const set = (change: Partial<TemplateFormFields>) => onChange({ ...fields, ...change });
  const setSection = (index: number, change: Partial<TemplateSection>) =>
    set({
      sections: fields.sections.map((section, at) =>
        at === index ? { ...section, ...change } : section,
      ),
    });
  const label = "mb-1 block text-xs font-medium text-foreground-secondary";
  return (
    <div className="flex flex-col gap-4">
      <div>
        <label htmlFor="new-template-name" className={label}>
          {t("Name")}
        </label>
        <input
          id="new-template-name"
          autoFocus
          className={fieldClass}
          value={fields.name}
          placeholder={t("e.g. User Interview, Sprint Retro...")}
          onChange={(event) => set({ name: event.target.value })}
        />
      </div>
      <div>
        <label htmlFor="new-template-category" className={label}>
          {t("Category")}
        </label>
        <select
          id="new-template-category"
          className={fieldClass}
          value={fields.category}
          onChange={(event) => set({ category: event.target.value })}
        >
          {CATEGORY_KEYS.map((key) => (
            <option key={key} value={key}>
              {t(TEMPLATE_CATEGORIES[key])}
            </option>
          ))}
        </select>
      </div>
      <div>
        <label htmlFor="new-template-context" className={label}>
          {t("Meeting Context")}
        </label>
        <textarea
          id="new-template-context"
          rows={3}
          className={fieldClass}
          value={fields.context}
          placeholder={t("Overview of the meeting and goals for it...")}
          onChange={(event) => set({ context: event.target.value })}
        />
      </div>
      <div>
        <div className="mb-1 flex items-center justify-between">
          <span className="text-xs font-medium text-foreground-secondary">{t("Sections")}</span>
          <button
            type="button"
            className={buttonClass({ variant: "ghost", size: "sm" })}
            onClick={() => set({ sections: [...fields.sections, { title: "", description: "" }] })}
          >
            <Plus size={14} aria-hidden="true" />
            {t("Add Section")}
          </button>
        </div>
        <ol className="flex flex-col gap-2">
          {fields.sections.map((section, index) => (
            <li
              key={index}
              data-testid="template-section"
              className="rounded-xl border border-border p-2"
            >
              <div className="flex items-center gap-2">
                <GripVertical
                  size={16}
                  className="shrink-0 text-foreground-tertiary"
                  aria-hidden="true"
                />
                <input
                  className={fieldClass}
                  value={section.title}
                  placeholder={t("Section title")}
                  onChange={(event) => setSection(index, { title: event.target.value })}
                />
                {fields.sections.length > 1 && (
                  <button
                    type="button"
                    aria-label={t("Remove section")}
                    className={iconButtonClass}
                    onClick={() =>
                      set({ sections: fields.sections.filter((_, at) => at !== index) })
                    }
                  >
                    <X size={16} aria-hidden="true" />
                  </button>
                )}
              </div>
              <textarea
                rows={2}
                className={joinClassNames(fieldClass, "mt-2")}
                value={section.description}
                placeholder={t("What to capture in this section...")}
                onChange={(event) => setSection(index, { description: event.target.value })}
              />
            </li>
          ))}
        </ol>
      </div>
    </div>
  );
}
