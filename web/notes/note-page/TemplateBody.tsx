// What both template drawers show of a template: its badges, meeting context and sections, or
// the adaptive text when it has none.
import { useTranslation } from "react-i18next";
import {
  categoryLabel,
  parseTemplateSections,
  type SummaryTemplate,
} from "../templates/template-model";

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

export function TemplateContent({ template }: { template: SummaryTemplate }) {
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
        <p className="text-foreground-secondary">
          {t("Adaptive — Velka will choose the best structure based on the content.")}
        </p>
      )}
    </div>
  );
}
