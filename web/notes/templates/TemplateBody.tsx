// What every template drawer shows of a template: its heading, badges, default and star buttons,
// meeting context and sections, or the adaptive text when it has none.
import { CircleCheck, Star, type LucideIcon } from "lucide-react";
import { createElement, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { buttonClass, joinClassNames } from "../../platform/ui/classes";
import { categoryLabel, parseTemplateSections, type SummaryTemplate } from "./template-model";

/** The template's creation day, as "Jan 2, 2026" in the user's locale; null when unknown. */
export const createdDate = (template: SummaryTemplate): string | null =>
  template.created_at
    ? new Date(template.created_at).toLocaleDateString(undefined, {
        year: "numeric",
        month: "short",
        day: "numeric",
      })
    : null;

/** A drawer header's icon, title (with any marks after it) and, when given, the category. */
export function TemplateHeading({
  icon,
  title,
  category,
  children,
}: {
  icon: LucideIcon;
  title: string;
  category?: string;
  children?: ReactNode;
}) {
  const { t } = useTranslation();
  return (
    <>
      {createElement(icon, { "size": 18, "className": "shrink-0", "aria-hidden": true })}
      <div className="min-w-0 flex-1">
        <h2 className="flex min-w-0 items-center gap-2 font-semibold">
          <span className="truncate">{title}</span>
          {children}
        </h2>
        {category !== undefined && (
          <p className="text-xs text-foreground-secondary">{t(categoryLabel(category))}</p>
        )}
      </div>
    </>
  );
}

export function TemplateBadges({
  template,
  isDefault,
  isStarred,
  withCategory = false,
}: {
  template: SummaryTemplate;
  isDefault: boolean;
  isStarred: boolean;
  withCategory?: boolean;
}) {
  const { t } = useTranslation();
  return (
    <div className="flex flex-wrap gap-2">
      {isDefault && <span className="velka-badge">{t("Default")}</span>}
      {isStarred && <span className="velka-badge">{t("Starred")}</span>}
      {withCategory && <span className="velka-badge">{t(categoryLabel(template.category))}</span>}
      <span className="velka-badge">{template.user_id ? t("Custom") : t("Built-in")}</span>
    </div>
  );
}

/** "Set as Default" and "Star", each pressed while it holds. */
export function TemplatePreferenceButtons({
  isDefault,
  isStarred,
  onSetDefault,
  onToggleStar,
}: {
  isDefault: boolean;
  isStarred: boolean;
  onSetDefault?: () => void;
  onToggleStar?: () => void;
}) {
  const { t } = useTranslation();
  const secondary = buttonClass({ variant: "secondary", size: "sm" });
  return (
    <>
      <button
        type="button"
        aria-pressed={isDefault}
        className={isDefault ? buttonClass({ size: "sm" }) : secondary}
        onClick={onSetDefault}
      >
        <CircleCheck size={16} aria-hidden="true" />
        {isDefault ? t("Default") : t("Set as Default")}
      </button>
      <button
        type="button"
        aria-pressed={isStarred}
        className={joinClassNames(secondary, isStarred && "!bg-[#fefce8] !text-[#b45309]")}
        onClick={onToggleStar}
      >
        <Star
          size={16}
          aria-hidden="true"
          className={joinClassNames(isStarred && "fill-amber-400 text-amber-500")}
        />
        {isStarred ? t("Starred") : t("Star")}
      </button>
    </>
  );
}

export function TemplateContent({
  template,
  adaptiveText = "Adaptive — Velka will choose the best structure based on the content.",
}: {
  template: SummaryTemplate;
  /** The English text shown in place of the sections of a template without any. */
  adaptiveText?: string;
}) {
  const { t } = useTranslation();
  const sections = parseTemplateSections(template.sections);
  return (
    <div className="flex flex-col gap-4 text-sm">
      {template.context && (
        <section>
          <h3 className="mb-1 text-xs font-semibold text-foreground-secondary">
            {t("Meeting Context")}
          </h3>
          <p className="whitespace-pre-wrap">{template.context}</p>
        </section>
      )}
      {sections.length > 0 ? (
        <section>
          <h3 className="mb-2 text-xs font-semibold text-foreground-secondary">
            {t("Sections ({{count}})", { count: sections.length })}
          </h3>
          <ol className="flex flex-col gap-2">
            {sections.map((section, index) => (
              <li key={index} className="rounded-xl bg-background-secondary p-3">
                <p className="font-medium">{section.title}</p>
                {section.description && (
                  <p className="text-foreground-secondary">{section.description}</p>
                )}
              </li>
            ))}
          </ol>
        </section>
      ) : (
        <p className="text-foreground-secondary">{t(adaptiveText)}</p>
      )}
    </div>
  );
}
