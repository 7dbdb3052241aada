// The template behind one of the note's summaries, read-only.
import { Star, X } from "lucide-react";
import { useTranslation } from "react-i18next";
import { iconButtonClass } from "../../platform/ui/classes";
import { DrawerHeader, SideDrawer } from "../../platform/ui/SideDrawer";
import {
  createdDate,
  TemplateBadges,
  TemplateContent,
  TemplateHeading,
} from "../templates/TemplateBody";
import { templateIcon, type SummaryTemplate } from "../templates/template-model";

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
  const created = createdDate(template);
  return (
    <SideDrawer label={template.name} onBackdrop={onClose} onEscape={onClose}>
      <DrawerHeader>
        <TemplateHeading
          icon={templateIcon(template)}
          title={template.name}
          category={template.category}
        >
          {isDefault && <span className="velka-badge">{t("Default")}</span>}
          {isStarred && (
            <Star size={14} className="shrink-0 fill-amber-400 text-amber-400" aria-hidden="true" />
          )}
        </TemplateHeading>
        <button
          type="button"
          aria-label={t("Close")}
          className={iconButtonClass()}
          onClick={onClose}
        >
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
