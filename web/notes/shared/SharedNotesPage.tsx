// "/shared": the notes other people shared with the user's address, newest share first, grouped
// by the day they were shared, with a title search and date filters; a row opens its share.
import { Calendar, ChevronRight, FileText, Search, Share2, X } from "lucide-react";
import { useNavigate } from "react-router";
import { useTranslation } from "react-i18next";
import { chipClass } from "../../platform/ui/classes";
import { ContentSpinner } from "../../platform/ui/Spinner";
import { formatNoteTime, formatShortDate } from "../list/note-format";
import {
  SHARED_DATE_FILTERS,
  sharePath,
  type SharedFilters,
  type SharedNoteRow,
} from "./shared-model";
import { DateRangePicker } from "../list/DateRangePicker";
import { useSharedNotesPage } from "./use-shared-notes-page";

/** "Custom", or the applied range as two short dates. */
function customChipText(filters: SharedFilters, label: string) {
  const { filter, customStart, customEnd } = filters;
  if (filter !== "custom" || !customStart || !customEnd) return label;
  return `${formatShortDate(customStart)} – ${formatShortDate(customEnd)}`;
}

function ShareRow({ row, index, now }: { row: SharedNoteRow; index: number; now: Date }) {
  const navigate = useNavigate();
  const time = formatNoteTime(row.created_at, now);
  return (
    <li className="animate-fade-in" style={{ animationDelay: `${index * 40}ms` }}>
      <button
        type="button"
        data-share-token={row.share_token}
        className="group flex w-full items-center gap-3 rounded-lg px-3 py-2.5 text-left hover:bg-background-secondary"
        onClick={() => void navigate(sharePath(row.share_token))}
      >
        <FileText size={18} className="shrink-0 text-foreground-secondary" aria-hidden="true" />
        <span className="min-w-0 flex-1">
          <span className="line-clamp-2 text-sm font-medium break-words">
            {row.title || "Untitled Note"}
          </span>
          <span className="block truncate text-xs text-foreground-secondary">
            {[row.owner_display_name, time].filter(Boolean).join(" · ")}
          </span>
        </span>
        <ChevronRight
          size={16}
          className="shrink-0 text-foreground-tertiary opacity-0 group-hover:opacity-100"
          aria-hidden="true"
        />
      </button>
    </li>
  );
}

function EmptyList({ filtered, onClear }: { filtered: boolean; onClear: () => void }) {
  const { t } = useTranslation();
  return (
    <div className="flex flex-col items-center gap-2 py-16 text-center">
      <Share2 size={32} className="text-foreground-tertiary" aria-hidden="true" />
      <h2 className="font-semibold">{t(filtered ? "No matching notes" : "No shared notes")}</h2>
      <p className="text-sm text-foreground-secondary">
        {t(
          filtered
            ? "Try a different search term or date range"
            : "When someone shares a note with you, it will appear here",
        )}
      </p>
      {filtered && (
        <button type="button" className={chipClass(false)} onClick={onClear}>
          {t("Clear filters")}
        </button>
      )}
    </div>
  );
}

export function SharedNotesPage() {
  const { t } = useTranslation();
  const page = useSharedNotesPage();
  const { filters } = page;

  if (page.loading) {
    return (
      <div data-page="SharedNotesPage" className="h-full">
        <ContentSpinner />
      </div>
    );
  }

  return (
    <div data-page="SharedNotesPage" className="h-full overflow-y-auto">
      <div className="mx-auto flex w-full max-w-3xl flex-col gap-4 px-4 py-6">
        <h1 className="text-xl font-semibold">{t("Shared with Me")}</h1>
        <label className="flex items-center gap-2 rounded-lg border border-border px-3 py-2">
          <Search size={16} className="text-foreground-secondary" aria-hidden="true" />
          <input
            type="search"
            className="min-w-0 flex-1 bg-transparent text-sm outline-none"
            placeholder={t("Search shared notes...")}
            value={filters.search}
            onChange={(event) => page.setSearch(event.target.value)}
          />
        </label>
        <div className="flex flex-wrap gap-2" role="group">
          {SHARED_DATE_FILTERS.map(({ key, label }) => (
            <button
              key={key}
              type="button"
              aria-pressed={filters.filter === key}
              className={chipClass(filters.filter === key)}
              onClick={() => (key === "custom" ? page.openPicker() : page.chooseFilter(key))}
            >
              {key === "custom" && <Calendar size={12} aria-hidden="true" />}
              {key === "custom" ? customChipText(filters, t(label)) : t(label)}
            </button>
          ))}
          {page.filtered && (
            <button type="button" className={chipClass(false)} onClick={page.clearFilters}>
              <X size={12} aria-hidden="true" />
              {t("Clear")}
            </button>
          )}
        </div>
        {page.groups.length === 0 ? (
          <EmptyList filtered={page.filtered} onClear={page.clearFilters} />
        ) : (
          page.groups.map((group) => (
            <section key={group.key ?? "undated"} aria-label={group.label || undefined}>
              {group.label && (
                <h2 className="mb-1 px-3 text-xs font-medium text-foreground-secondary">
                  {group.label}
                </h2>
              )}
              <ul className="flex flex-col">
                {group.rows.map((row, index) => (
                  <ShareRow key={row.share_token} row={row} index={index} now={page.now} />
                ))}
              </ul>
            </section>
          ))
        )}
      </div>
      <DateRangePicker
        open={page.pickerOpen}
        initialStart={filters.customStart}
        initialEnd={filters.customEnd}
        onApply={page.applyRange}
        onClose={page.closePicker}
      />
    </div>
  );
}
