// One template in the templates list: icon, name, default mark, category, description line, and
// the star, edit and delete buttons.
import { ChevronRight, CircleCheck, Pencil, Star, Trash2 } from "lucide-react";
import { createElement } from "react";
import { useTranslation } from "react-i18next";
import { iconButtonClass, joinClassNames } from "../../platform/ui/classes";
import {
  categoryLabel,
  describeTemplate,
  templateIcon,
  type SummaryTemplate,
} from "./template-model";

export interface TemplateCardProps {
  template: SummaryTemplate;
  isOwn: boolean;
  isDefault: boolean;
  isStarred: boolean;
  onView: () => void;
  onEdit: () => void;
  onDelete: () => void;
  onToggleStar: () => void;
  /** Milliseconds before the card fades in. */
  delay: number;
}

export function TemplateCard({
  template,
  isOwn,
  isDefault,
  isStarred,
  onView,
  onEdit,
  onDelete,
  onToggleStar,
  delay,
}: TemplateCardProps) {
  const { t } = useTranslation();
  const starLabel = isStarred ? t("Unstar") : t("Star");
  return (
    <li
      data-template-id={template.id}
      className="animate-fade-in flex cursor-pointer items-center gap-3 rounded-xl border border-border bg-card px-3 py-3 [animation-fill-mode:both] hover:bg-background-secondary"
      style={{ animationDelay: `${delay}ms` }}
      onClick={onView}
    >
      <span className="flex h-9 w-9 shrink-0 items-center justify-center rounded-lg bg-background-secondary">
        {createElement(templateIcon(template), { "size": 18, "aria-hidden": true })}
      </span>
      <div className="min-w-0 flex-1">
        <div className="flex min-w-0 items-center gap-2">
          <span className="truncate text-sm font-medium">{template.name}</span>
          {isDefault && (
            <span className="flex shrink-0 items-center gap-1 rounded-full bg-foreground px-2 py-0.5 text-[11px] text-background">
              <CircleCheck size={11} aria-hidden="true" />
              {t("Default")}
            </span>
          )}
          <span className="velka-badge shrink-0 text-[11px]">
            {t(categoryLabel(template.category))}
          </span>
        </div>
        <p className="truncate text-xs text-foreground-secondary">{describeTemplate(template)}</p>
      </div>
      <div className="flex shrink-0 items-center" onClick={(event) => event.stopPropagation()}>
        <button
          type="button"
          title={starLabel}
          aria-label={starLabel}
          aria-pressed={isStarred}
          className={iconButtonClass()}
          onClick={onToggleStar}
        >
          <Star
            size={16}
            aria-hidden="true"
            className={joinClassNames(isStarred && "fill-amber-400 text-amber-500")}
          />
        </button>
        {isOwn && (
          <>
            <button
              type="button"
              title={t("Edit")}
              aria-label={t("Edit")}
              className={iconButtonClass()}
              onClick={onEdit}
            >
              <Pencil size={16} aria-hidden="true" />
            </button>
            <button
              type="button"
              title={t("Delete")}
              aria-label={t("Delete")}
              className={iconButtonClass()}
              onClick={onDelete}
            >
              <Trash2 size={16} aria-hidden="true" />
            </button>
          </>
        )}
      </div>
      <ChevronRight size={16} className="shrink-0 text-foreground-secondary" aria-hidden="true" />
    </li>
  );
}
