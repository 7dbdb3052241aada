// The form that creates or edits a template: name, category, meeting context and sections. A
// template without sections is adaptive, which the form says where the list is empty.
import { GripVertical, Plus, X } from "lucide-react";
import { useId } from "react";
import { useTranslation } from "react-i18next";
import {
  buttonClass,
  fieldClass,
  iconButtonClass,
  joinClassNames,
} from "../../platform/ui/classes";
import {
  CATEGORY_KEYS,
  categoryLabel,
  type TemplateFormFields,
  type TemplateSection,
} from "./template-model";

const labelClass = "mb-1 block text-xs font-medium text-foreground-secondary";

export function TemplateForm({
  fields,
  onChange,
}: {
  fields: TemplateFormFields;
  onChange: (fields: TemplateFormFields) => void;
}) {
  const { t } = useTranslation();
  const id = useId();
  const set = (change: Partial<TemplateFormFields>) => onChange({ ...fields, ...change });
  const setSection = (index: number, change: Partial<TemplateSection>) =>
    set({
      sections: fields.sections.map((section, at) =>
        at === index ? { ...section, ...change } : section,
      ),
    });
  return (
    <div className="flex flex-col gap-4">
      <div>
        <label htmlFor={`${id}-name`} className={labelClass}>
          {t("Name")}
        </label>
        <input
          id={`${id}-name`}
          autoFocus
          className={fieldClass}
          value={fields.name}
          placeholder={t("e.g. User Interview, Sprint Retro...")}
          onChange={(event) => set({ name: event.target.value })}
        />
      </div>
      <div>
        <label htmlFor={`${id}-category`} className={labelClass}>
          {t("Category")}
        </label>
        <select
          id={`${id}-category`}
          className={fieldClass}
          value={fields.category}
          onChange={(event) => set({ category: event.target.value })}
        >
          {CATEGORY_KEYS.map((key) => (
            <option key={key} value={key}>
              {t(categoryLabel(key))}
            </option>
          ))}
        </select>
      </div>
      <div>
        <label htmlFor={`${id}-context`} className={labelClass}>
          {t("Meeting Context")}
        </label>
        <textarea
          id={`${id}-context`}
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
        {fields.sections.length === 0 ? (
          <p className="text-sm text-foreground-secondary">
            {t("No sections — Velka will choose the best structure automatically.")}
          </p>
        ) : (
          <ol className="flex flex-col gap-2">
            {fields.sections.map((section, index) => (
              <li key={index} className="rounded-xl border border-border p-2">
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
                      className={iconButtonClass()}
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
        )}
      </div>
    </div>
  );
}
