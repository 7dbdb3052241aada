// The drawer in which a template is found (search, category, "Recommended" or "My Templates"),
// looked at, starred or made the default, created, and used for a new summary.
import { ArrowLeft, ChevronRight, LoaderCircle, Plus, Search, Star, X } from "lucide-react";
import { createElement, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import {
  buttonClass,
  fieldClass,
  iconButtonClass,
  joinClassNames,
} from "../../platform/ui/classes";
import { DrawerHeader, SideDrawer } from "../../platform/ui/SideDrawer";
import { createTemplate } from "../templates/template-service";
import {
  categoryLabel,
  describeTemplate,
  filterTemplates,
  groupTemplates,
  presentCategories,
  sectionsToStore,
  templateIcon,
  type SummaryTemplate,
} from "../templates/template-model";
import {
  CreateTemplateForm,
  emptyTemplateForm,
  type TemplateFormFields,
} from "./CreateTemplateForm";
import { TemplateBadges, TemplateContent } from "./TemplateBody";

export interface TemplateDrawerProps {
  userId: string;
  templates: SummaryTemplate[];
  defaultTemplateId: string | null;
  starredIds: string[];
  selectedTemplate: SummaryTemplate | null;
  onSelectTemplate: (template: SummaryTemplate | null) => void;
  onGenerate: (templateId: string) => void;
  onToggleStar: (templateId: string) => void;
  onSetDefault: (templateId: string) => void;
  onTemplateCreated: (template: SummaryTemplate) => void;
  onClose: () => void;
}

type Tab = "recommended" | "mine";

const chipClass = (chosen: boolean) =>
  joinClassNames(
    "shrink-0 rounded-full border px-3 py-1 text-xs font-medium",
    chosen
      ? "border-foreground bg-foreground text-background"
      : "border-border text-foreground-secondary hover:bg-background-secondary",
  );

export function TemplateDrawer(props: TemplateDrawerProps) {
  const { t } = useTranslation();
  const { selectedTemplate, onSelectTemplate, onClose } = props;
  const [formShown, setFormShown] = useState(false);
  const [fields, setFields] = useState<TemplateFormFields>(emptyTemplateForm);
  const [creating, setCreating] = useState(false);

  const escape = () => {
    if (formShown) setFormShown(false);
    else if (selectedTemplate) onSelectTemplate(null);
    else onClose();
  };
  const backdrop = () => (formShown ? setFormShown(false) : onClose());

  const create = async () => {
    if (fields.name.trim() === "" || creating) return;
    setCreating(true);
    const stored = await createTemplate(props.userId, {
      ...fields,
      sections: sectionsToStore(fields.sections),
    });
    setCreating(false);
    if (!stored) return;
    props.onTemplateCreated(stored);
    setFormShown(false);
    onSelectTemplate(stored);
  };

  const closeButton = (
    <button type="button" aria-label={t("Close")} className={iconButtonClass} onClick={onClose}>
      <X size={18} aria-hidden="true" />
    </button>
  );

  return (
    <SideDrawer label={t("Select a Template")} onBackdrop={backdrop} onEscape={escape}>
      {formShown ? (
        <>
          <DrawerHeader>
            <button
              type="button"
              aria-label={t("Back")}
              className={iconButtonClass}
              onClick={() => setFormShown(false)}
            >
              <ArrowLeft size={18} aria-hidden="true" />
            </button>
            <h2 className="flex-1 font-semibold">{t("New Template")}</h2>
            {closeButton}
          </DrawerHeader>
          <div className="flex-1 overflow-y-auto p-4">
            <CreateTemplateForm fields={fields} onChange={setFields} />
          </div>
          <footer className="flex justify-end gap-2 border-t border-border p-4">
            <button
              type="button"
              className={buttonClass({ variant: "ghost" })}
              onClick={() => setFormShown(false)}
            >
              {t("Cancel")}
            </button>
            <button
              type="button"
              className={buttonClass()}
              disabled={fields.name.trim() === "" || creating}
              onClick={() => void create()}
            >
              {creating && <LoaderCircle size={16} className="animate-spin" aria-hidden="true" />}
              {t("Create")}
            </button>
          </footer>
        </>
      ) : selectedTemplate ? (
        <TemplateDetails {...props} template={selectedTemplate} closeButton={closeButton} />
      ) : (
        <TemplateList
          {...props}
          closeButton={closeButton}
          onNew={() => {
            setFields(emptyTemplateForm());
            setFormShown(true);
          }}
        />
      )}
    </SideDrawer>
  );
}

function TemplateList({
  userId,
  templates,
  defaultTemplateId,
  starredIds,
  onSelectTemplate,
  onNew,
  closeButton,
}: TemplateDrawerProps & { onNew: () => void; closeButton: ReactNode }) {
  const { t } = useTranslation();
  const [query, setQuery] = useState("");
  const [tab, setTab] = useState<Tab>("recommended");
  const [category, setCategory] = useState("all");
  const prefs = { defaultTemplateId, starredIds };
  const groups = groupTemplates(filterTemplates(templates, category, query), userId, prefs);
  const shown = groups[tab];
  const tabs: Array<[Tab, string]> = [
    ["recommended", t("Recommended")],
    ["mine", t("My Templates")],
  ];
  return (
    <>
      <DrawerHeader>
        <h2 className="flex-1 font-semibold">{t("Select a Template")}</h2>
        <button
          type="button"
          className={buttonClass({ variant: "ghost", size: "sm" })}
          onClick={onNew}
        >
          <Plus size={14} aria-hidden="true" />
          {t("New")}
        </button>
        {closeButton}
      </DrawerHeader>
      <div className="flex flex-col gap-3 border-b border-border p-4">
        <div className="relative">
          <Search
            size={16}
            className="absolute top-1/2 left-3 -translate-y-1/2 text-foreground-tertiary"
            aria-hidden="true"
          />
          <input
            autoFocus
            type="search"
            className={joinClassNames(fieldClass, "pl-9")}
            placeholder={t("Search templates...")}
            aria-label={t("Search templates...")}
            value={query}
            onChange={(event) => setQuery(event.target.value)}
          />
        </div>
        <div className="flex gap-2 overflow-x-auto pb-1">
          <button
            type="button"
            className={chipClass(category === "all")}
            onClick={() => setCategory("all")}
          >
            {t("All")}
          </button>
          {presentCategories(templates).map((key) => (
            <button
              key={key}
              type="button"
              aria-pressed={category === key}
              className={chipClass(category === key)}
              onClick={() => setCategory((chosen) => (chosen === key ? "all" : key))}
            >
              {t(categoryLabel(key))}
            </button>
          ))}
        </div>
        <div role="tablist" className="flex gap-4 text-sm">
          {tabs.map(([key, label]) => (
            <button
              key={key}
              type="button"
              role="tab"
              aria-selected={tab === key}
              className={joinClassNames(
                "pb-1",
                tab === key
                  ? "border-b-2 border-foreground font-semibold"
                  : "text-foreground-secondary",
              )}
              onClick={() => setTab(key)}
            >
              {`${label} ${groups[key].length}`}
            </button>
          ))}
        </div>
      </div>
      <div className="flex-1 overflow-y-auto p-2">
        {shown.length === 0 ? (
          <div className="flex flex-col items-center gap-2 py-12 text-foreground-secondary">
            <Search size={24} aria-hidden="true" />
            <p className="text-sm">{t("No templates found")}</p>
          </div>
        ) : (
          <ul className="flex flex-col">
            {shown.map((template) => (
              <li key={template.id}>
                <button
                  type="button"
                  data-template-id={template.id}
                  className="flex w-full items-center gap-3 rounded-xl px-3 py-2.5 text-left hover:bg-background-secondary"
                  onClick={() => onSelectTemplate(template)}
                >
                  {createElement(templateIcon(template), {
                    "size": 18,
                    "className": "shrink-0 text-foreground-secondary",
                    "aria-hidden": true,
                  })}
                  <span className="min-w-0 flex-1">
                    <span className="flex items-center gap-2 text-sm font-medium">
                      <span className="truncate">{template.name}</span>
                      {template.id === defaultTemplateId && (
                        <span className="velka-badge">{t("Default")}</span>
                      )}
                      {starredIds.includes(template.id) && (
                        <Star
                          size={13}
                          className="shrink-0 fill-amber-400 text-amber-400"
                          aria-label={t("Starred")}
                        />
                      )}
                    </span>
                    <span className="block truncate text-xs text-foreground-secondary">
                      {`${t(categoryLabel(template.category))} · ${describeTemplate(template)}`}
                    </span>
                  </span>
                  <ChevronRight
                    size={16}
                    className="shrink-0 text-foreground-tertiary"
                    aria-hidden="true"
                  />
                </button>
              </li>
            ))}
          </ul>
        )}
      </div>
    </>
  );
}

function TemplateDetails({
  template,
  defaultTemplateId,
  starredIds,
  onSelectTemplate,
  onGenerate,
  onToggleStar,
  onSetDefault,
  closeButton,
}: TemplateDrawerProps & { template: SummaryTemplate; closeButton: ReactNode }) {
  const { t } = useTranslation();
  const isDefault = template.id === defaultTemplateId;
  const isStarred = starredIds.includes(template.id);
  return (
    <>
      <DrawerHeader>
        <button
          type="button"
          aria-label={t("Back")}
          className={iconButtonClass}
          onClick={() => onSelectTemplate(null)}
        >
          <ArrowLeft size={18} aria-hidden="true" />
        </button>
        {createElement(templateIcon(template), { "size": 18, "aria-hidden": true })}
        <div className="min-w-0 flex-1">
          <h2 className="truncate font-semibold">{template.name}</h2>
          <p className="text-xs text-foreground-secondary">{t(categoryLabel(template.category))}</p>
        </div>
        {closeButton}
      </DrawerHeader>
      <div className="flex flex-1 flex-col gap-4 overflow-y-auto p-4">
        <TemplateBadges template={template} isDefault={isDefault} isStarred={isStarred} />
        <div className="flex gap-2">
          <button
            type="button"
            aria-pressed={isDefault}
            className={buttonClass({ variant: isDefault ? "primary" : "secondary", size: "sm" })}
            onClick={() => onSetDefault(template.id)}
          >
            {isDefault ? t("Default") : t("Set as Default")}
          </button>
          <button
            type="button"
            aria-pressed={isStarred}
            className={joinClassNames(
              buttonClass({ variant: "secondary", size: "sm" }),
              isStarred && "text-amber-500",
            )}
            onClick={() => onToggleStar(template.id)}
          >
            <Star
              size={14}
              className={isStarred ? "fill-amber-400" : undefined}
              aria-hidden="true"
            />
            {isStarred ? t("Starred") : t("Star")}
          </button>
        </div>
        <TemplateContent template={template} />
      </div>
      <footer className="border-t border-border p-4">
        <button
          type="button"
          className={buttonClass({ block: true })}
          onClick={() => onGenerate(template.id)}
        >
          {t("Generate Summary")}
        </button>
      </footer>
    </>
  );
}
