// The drawer in which a template is found (search, category, "Recommended" or "My Templates"),
// looked at, starred or made the default, created, and used for a new summary.
import { ArrowLeft, ChevronRight, LoaderCircle, Plus, Search, Star, X } from "lucide-react";
import { createElement, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { buttonClass, iconButtonClass } from "../../platform/ui/classes";
import { DrawerHeader, SideDrawer } from "../../platform/ui/SideDrawer";
import {
  TemplateBadges,
  TemplateContent,
  TemplateHeading,
  TemplatePreferenceButtons,
} from "../templates/TemplateBody";
import { TemplateFilters } from "../templates/TemplateFilters";
import { TemplateForm } from "../templates/TemplateForm";
import { createTemplate } from "../templates/template-service";
import {
  categoryLabel,
  describeTemplate,
  emptyTemplateForm,
  filterTemplates,
  groupTemplates,
  presentCategories,
  sectionsToStore,
  templateIcon,
  type SummaryTemplate,
  type TemplateFormFields,
  type TemplateTab,
} from "../templates/template-model";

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

export function TemplateDrawer(props: TemplateDrawerProps) {
  const { t } = useTranslation();
  const { selectedTemplate, onSelectTemplate, onClose } = props;
  const [formShown, setFormShown] = useState(false);
  const [fields, setFields] = useState<TemplateFormFields>(emptyTemplateForm);
  const [creating, setCreating] = useState(false);
  // Held here, not in the list, so that they outlive a look at a template's details.
  const [query, setQuery] = useState("");
  const [tab, setTab] = useState<TemplateTab>("recommended");
  const [category, setCategory] = useState("all");

  const escape = () => {
    if (formShown) setFormShown(false);
    else if (selectedTemplate) onSelectTemplate(null);
    else onClose();
  };
  const backdrop = () => (formShown ? setFormShown(false) : onClose());

  const create = async () => {
    if (fields.name.trim() === "" || creating) return;
    setCreating(true);
    let stored: SummaryTemplate | null;
    try {
      stored = await createTemplate(props.userId, {
        ...fields,
        sections: sectionsToStore(fields.sections),
      });
    } finally {
      setCreating(false);
    }
    if (!stored) return;
    props.onTemplateCreated(stored);
    setFormShown(false);
    onSelectTemplate(stored);
  };

  const closeButton = (
    <button type="button" aria-label={t("Close")} className={iconButtonClass()} onClick={onClose}>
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
              className={iconButtonClass()}
              onClick={() => setFormShown(false)}
            >
              <ArrowLeft size={18} aria-hidden="true" />
            </button>
            <h2 className="flex-1 font-semibold">{t("New Template")}</h2>
            {closeButton}
          </DrawerHeader>
          <div className="flex-1 overflow-y-auto p-4">
            <TemplateForm fields={fields} onChange={setFields} />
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
          filters={{ query, setQuery, tab, setTab, category, setCategory }}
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

/** The list's search, tab and category choice, kept by the drawer. */
interface ListFilters {
  query: string;
  setQuery: (query: string) => void;
  tab: TemplateTab;
  setTab: (tab: TemplateTab) => void;
  category: string;
  setCategory: (category: string) => void;
}

function TemplateList({
  userId,
  templates,
  defaultTemplateId,
  starredIds,
  onSelectTemplate,
  onNew,
  closeButton,
  filters: { query, setQuery, tab, setTab, category, setCategory },
}: TemplateDrawerProps & { onNew: () => void; closeButton: ReactNode; filters: ListFilters }) {
  const { t } = useTranslation();
  const prefs = { defaultTemplateId, starredIds };
  const groups = groupTemplates(filterTemplates(templates, category, query), userId, prefs);
  const shown = groups[tab];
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
      <TemplateFilters
        className="px-4 pt-4"
        autoFocus
        query={query}
        onQueryChange={setQuery}
        categories={presentCategories(templates)}
        category={category}
        onCategoryChange={setCategory}
        tab={tab}
        onTabChange={setTab}
        groups={groups}
      />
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
          className={iconButtonClass()}
          onClick={() => onSelectTemplate(null)}
        >
          <ArrowLeft size={18} aria-hidden="true" />
        </button>
        <TemplateHeading
          icon={templateIcon(template)}
          title={template.name}
          category={template.category}
        />
        {closeButton}
      </DrawerHeader>
      <div className="flex flex-1 flex-col gap-4 overflow-y-auto p-4">
        <TemplateBadges template={template} isDefault={isDefault} isStarred={isStarred} />
        <div className="flex gap-2">
          <TemplatePreferenceButtons
            isDefault={isDefault}
            isStarred={isStarred}
            onSetDefault={() => onSetDefault(template.id)}
            onToggleStar={() => onToggleStar(template.id)}
          />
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
