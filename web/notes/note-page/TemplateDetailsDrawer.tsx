// The template behind one of the note's summaries, read-only.
import { createElement } from "react";
import { Star, X } from "lucide-react";
import { useTranslation } from "react-i18next";
import { categoryLabel, templateIcon, type SummaryTemplate } from "../templates/template-model";
import { iconButtonClass } from "../../platform/ui/classes";
import { DrawerHeader, SideDrawer } from "../../platform/ui/SideDrawer";
import { TemplateBadges, TemplateContent } from "./TemplateBody";

export interface TemplateDetailsDrawerProps {
  template: SummaryTemplate;
  isDefault: boolean;
  isStarred: boolean;
  onClose: () => void;
}

export function TemplateDetailsDrawer({
  template,
  isDefault,
  isStarred,
  onClose,
}: TemplateDetailsDrawerProps) {
  const { t } = useTranslation();
  const created = template.created_at
    ? new Date(template.created_at).toLocaleDateString(undefined, {
        year: "numeric",
        month: "short",
        day: "numeric",
      })
    : null;
  return (
    <SideDrawer label={template.name} onBackdrop={onClose} onEscape={onClose}>
      <DrawerHeader>
        {createElement(templateIcon(template), { "size": 18, "aria-hidden": true })}
        <div className="min-w-0 flex-1">
          <h2 className="flex items-center gap-2 truncate font-semibold">
            {template.name}
            {isDefault && <span className="velka-badge">{t("Default")}</span>}
            {isStarred && (
              <Star size={14} className="fill-amber-400 text-amber-400" aria-hidden="true" />
            )}
          </h2>
          <p className="text-xs text-foreground-secondary">{t(categoryLabel(template.category))}</p>
        </div>
        <button type="button" aria-label={t("Close")} className={iconButtonClass} onClick={onClose}>
          <X size={18} aria-hidden="true" />
        </button>
      </DrawerHeader>
      <div className="flex flex-1 flex-col gap-4 overflow-y-auto p-4">
        <TemplateBadges
          template={template}
          isDefault={isDefault}
          isStarred={isStarred}
          withCategory
        />
        <TemplateContent template={template} />
        {created && (
          <p className="text-xs text-foreground-secondary">
            {t("Created {{date}}", { date: created })}
          </p>
        )}
      </div>
    </SideDrawer>
  );
}
