// The top of the notes list: heading, status pills, the selection or refresh controls, the search
// box, the date chips, the archive and labels row with the chosen labels, and the match count.
import {
  AlertCircle,
  Archive,
  Calendar,
  CheckSquare,
  LoaderCircle,
  RefreshCw,
  Search,
  TriangleAlert,
  Upload,
  X,
  type LucideIcon,
} from "lucide-react";
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { joinClassNames } from "../../platform/ui/classes";
import { labelColorVar, normalizeLabelColor } from "../labels/palette";
import type { DateFilter, FeedStatusKey } from "./feed-types";
import { allSelected, statusPills } from "./list-page-model";
import { formatShortDate } from "./note-format";
import type { NotesListPageState } from "./use-notes-list-page";

const DATE_FILTERS: Array<{ key: DateFilter; label: string }> = [
  { key: "all", label: "All" },
  { key: "today", label: "Today" },
  { key: "week", label: "Past 7 days" },
  { key: "custom", label: "Custom" },
];

const STATUS_ICONS: Record<FeedStatusKey, LucideIcon> = {
  uploading: Upload,
  processing: LoaderCircle,
  uploadFailed: TriangleAlert,
  serverFailed: AlertCircle,
};

function Chip({
  filled,
  pressed,
  color,
  onClick,
  children,
}: {
  filled: boolean;
  pressed?: boolean;
  color?: string;
  onClick: () => void;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      aria-pressed={pressed}
      className={joinClassNames(
        "flex shrink-0 items-center gap-1 rounded-full border px-3 py-1 text-xs whitespace-nowrap transition-colors",
        filled
          ? "border-transparent bg-foreground text-background"
          : "border-border text-foreground-secondary hover:bg-background-secondary",
      )}
      style={color ? { backgroundColor: color, color: "white" } : undefined}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

function StatusPills({ page }: { page: NotesListPageState }) {
  const { feed } = page;
  const pills = statusPills(feed.statusCounts, feed.statusFilter);
  if (pills.length === 0) return null;
  return (
    <div className="flex items-center gap-1">
      {pills.map((pill) => {
        const Icon = STATUS_ICONS[pill.key];
        return (
          <button
            key={pill.key}
            type="button"
            title={pill.tooltip}
            aria-label={pill.tooltip}
            aria-pressed={pill.pressed}
            data-status-pill={pill.key}
            className={joinClassNames(
              "flex items-center gap-1 rounded-full px-2 py-0.5 text-xs font-medium text-white",
              pill.pressed && "ring-2 ring-foreground ring-offset-1 ring-offset-background",
            )}
            style={{ backgroundColor: pill.color }}
            onClick={() => feed.store.setStatusFilter(pill.pressed ? null : pill.key)}
          >
            <Icon size={12} aria-hidden="true" />
            {pill.text}
          </button>
        );
      })}
    </div>
  );
}

function HeaderControls({ page }: { page: NotesListPageState }) {
  const { t } = useTranslation();
  const { feed, selection } = page;
  if (selection.selecting) {
    const everything = allSelected(selection.selection.size, feed.visibleNotes.length);
    return (
      <div className="flex items-center gap-2 text-sm">
        <span className="text-foreground-secondary">{`${selection.selection.size} selected`}</span>
        <button type="button" className="font-medium" onClick={selection.toggleAll}>
          {everything ? "Deselect" : "All"}
        </button>
        <button type="button" className="font-medium" onClick={selection.leave}>
          Cancel
        </button>
      </div>
    );
  }
  return (
    <div className="flex items-center gap-1">
      <button
        type="button"
        title={t("Sync calendars & refresh")}
        aria-label={t("Sync calendars & refresh")}
        disabled={feed.syncing}
        className="rounded-lg p-1.5 text-foreground-secondary hover:bg-background-secondary disabled:opacity-60"
        onClick={() => void feed.store.refreshAll()}
      >
        <RefreshCw
          size={16}
          className={feed.syncing ? "animate-spin" : undefined}
          aria-hidden="true"
        />
      </button>
      {feed.notes.length > 0 && (
        <button
          type="button"
          title={t("Select notes")}
          aria-label={t("Select notes")}
          className="rounded-lg p-1.5 text-foreground-secondary hover:bg-background-secondary"
          onClick={selection.enter}
        >
          <CheckSquare size={16} aria-hidden="true" />
        </button>
      )}
    </div>
  );
}

function DateChips({ page }: { page: NotesListPageState }) {
  const { t } = useTranslation();
  const { feed } = page;
  const { dateFilter, customStart, customEnd, store } = feed;
  return (
    <div className="flex flex-wrap items-center gap-1.5">
      {DATE_FILTERS.map(({ key, label }) => {
        const range =
          key === "custom" && dateFilter === "custom" && customStart && customEnd
            ? `${formatShortDate(customStart)} – ${formatShortDate(customEnd)}`
            : null;
        return (
          <Chip
            key={key}
            filled={dateFilter === key}
            onClick={() =>
              key === "custom" ? page.setDatePickerOpen(true) : store.setDateFilter(key)
            }
          >
            {key === "custom" && <Calendar size={12} aria-hidden="true" />}
            {range ?? t(label)}
          </Chip>
        );
      })}
      {feed.filtersActive && (
        <Chip filled={false} onClick={() => store.clearFilters()}>
          Clear
          <X size={12} aria-hidden="true" />
        </Chip>
      )}
    </div>
  );
}

function ArchiveAndLabels({ page }: { page: NotesListPageState }) {
  const { t } = useTranslation();
  const { feed } = page;
  const archived = feed.viewMode === "archived";
  const chosen = [...feed.labelFilter];
  return (
    <div className="flex flex-wrap items-center gap-1.5">
      <Chip
        filled={archived}
        pressed={archived}
        onClick={() => page.setViewMode(archived ? "active" : "archived")}
      >
        <Archive size={12} aria-hidden="true" />
        {t("Archived")}
      </Chip>
      <Chip filled={false} onClick={() => page.setLabelFilterOpen(true)}>
        {chosen.length > 0 ? `Labels · ${chosen.length}` : "Labels"}
        <span className="rounded bg-background-secondary px-1 text-[10px] font-semibold">
          {feed.labelFilterMode === "and" ? "ALL" : "ANY"}
        </span>
      </Chip>
      {chosen.map((id) => {
        const label = feed.labelsById.get(id);
        const color = labelColorVar(normalizeLabelColor(label?.color));
        return (
          <Chip
            key={id}
            filled
            color={color}
            onClick={() => {
              const rest = new Set(feed.labelFilter);
              rest.delete(id);
              feed.store.setLabelFilter(rest, feed.labelFilterMode);
            }}
          >
            {label?.name ?? "Label"}
            <X size={12} aria-hidden="true" />
          </Chip>
        );
      })}
    </div>
  );
}

export function NotesListHeader({ page }: { page: NotesListPageState }) {
  const { t } = useTranslation();
  const { feed } = page;
  const found = feed.visibleNotes.length;
  return (
    <header className="flex flex-col gap-2.5 px-4 pt-4 pb-2">
      <div className="flex min-h-8 flex-wrap items-center gap-2">
        <h1 className="font-heading text-2xl">{t("Notes")}</h1>
        <StatusPills page={page} />
        <div className="ml-auto">
          <HeaderControls page={page} />
        </div>
      </div>
      <label className="flex items-center gap-2 rounded-xl border border-border bg-background px-3 py-2">
        <Search size={16} className="text-foreground-tertiary" aria-hidden="true" />
        <input
          type="search"
          value={feed.searchText}
          placeholder={t("Search notes...")}
          aria-label={t("Search notes...")}
          className="min-w-0 flex-1 bg-transparent text-sm outline-none"
          onChange={(event) => feed.store.setSearchText(event.target.value)}
        />
      </label>
      <DateChips page={page} />
      <ArchiveAndLabels page={page} />
      {feed.searchFailed && (
        <p role="alert" className="text-xs text-error">
          {t("Couldn't search your notes.")}
        </p>
      )}
      {feed.filtersActive && (
        <p className="text-xs text-foreground-secondary" data-testid="notes-found">
          {t(found === 1 ? "{{count}} note found" : "{{count}} notes found", { count: found })}
        </p>
      )}
    </header>
  );
}
