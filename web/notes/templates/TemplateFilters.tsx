// What narrows a template list: the search, the category chips ("All" and each present category;
// a second press on a chosen one goes back to all) and the "Recommended" and "My Templates" tabs
// with what each holds.
import { Search } from "lucide-react";
import { useTranslation } from "react-i18next";
import { chipClass, fieldClass, joinClassNames } from "../../platform/ui/classes";
import {
  categoryLabel,
  type SummaryTemplate,
  type TemplateCategory,
  type TemplateGroups,
  type TemplateTab,
} from "./template-model";

export interface TemplateFiltersProps {
  query: string;
  onQueryChange: (query: string) => void;
  categories: readonly TemplateCategory[];
  category: string;
  onCategoryChange: (category: string) => void;
  tab: TemplateTab;
  onTabChange: (tab: TemplateTab) => void;
  groups: TemplateGroups<SummaryTemplate>;
  /** Puts the caret in the search as the list appears. */
  autoFocus?: boolean;
  className?: string;
}

const TABS: ReadonlyArray<[TemplateTab, string]> = [
  ["recommended", "Recommended"],
  ["mine", "My Templates"],
];

export function TemplateFilters({
  query,
  onQueryChange,
  categories,
  category,
  onCategoryChange,
  tab,
  onTabChange,
  groups,
  autoFocus = false,
  className,
}: TemplateFiltersProps) {
  const { t } = useTranslation();
  return (
    <div className={joinClassNames("flex flex-col gap-3", className)}>
      <div className="relative">
        <Search
          size={16}
          className="absolute top-1/2 left-3 -translate-y-1/2 text-foreground-tertiary"
          aria-hidden="true"
        />
        <input
          autoFocus={autoFocus}
          type="search"
          className={joinClassNames(fieldClass, "pl-9")}
          placeholder={t("Search templates...")}
          aria-label={t("Search templates...")}
          value={query}
          onChange={(event) => onQueryChange(event.target.value)}
        />
      </div>
      <div className="flex gap-2 overflow-x-auto pb-1" role="group" aria-label={t("Categories")}>
        <button
          type="button"
          aria-pressed={category === "all"}
          className={chipClass(category === "all")}
          onClick={() => onCategoryChange("all")}
        >
          {t("All")}
        </button>
        {categories.map((key) => (
          <button
            key={key}
            type="button"
            aria-pressed={category === key}
            className={chipClass(category === key)}
            onClick={() => onCategoryChange(category === key ? "all" : key)}
          >
            {t(categoryLabel(key))}
          </button>
        ))}
      </div>
      <div role="tablist" className="flex gap-4 border-b border-border text-sm">
        {TABS.map(([key, label]) => (
          <button
            key={key}
            type="button"
            role="tab"
            aria-selected={tab === key}
            className={joinClassNames(
              "-mb-px border-b-2 pb-2",
              tab === key
                ? "border-foreground font-medium"
                : "border-transparent text-foreground-secondary",
            )}
            onClick={() => onTabChange(key)}
          >
            {t(label)} <span className="text-foreground-secondary">{groups[key].length}</span>
          </button>
        ))}
      </div>
    </div>
  );
}
