// What the list shows without a day group: no match for the filters, an empty archive, or no notes
// yet with a button that starts (or shows) a recording.
import { Archive, FileText, Mic, type LucideIcon } from "lucide-react";
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { buttonClass } from "../../platform/ui/classes";
import type { NotesListPageState } from "./use-notes-list-page";

function Empty({
  icon: Icon,
  heading,
  line,
  button,
}: {
  icon: LucideIcon;
  heading: string;
  line: string;
  button: ReactNode;
}) {
  const { t } = useTranslation();
  return (
    <div
      className="flex flex-col items-center gap-2 px-6 py-16 text-center"
      data-testid="notes-empty"
    >
      <Icon size={32} className="text-foreground-tertiary" aria-hidden="true" />
      <h2 className="text-base font-semibold">{t(heading)}</h2>
      <p className="text-sm text-foreground-secondary">{t(line)}</p>
      <div className="mt-2">{button}</div>
    </div>
  );
}

export function NotesEmptyState({ page }: { page: NotesListPageState }) {
  const { t } = useTranslation();
  const { feed, recording } = page;
  const button = buttonClass({ size: "sm" });
  if (feed.filtersActive) {
    return (
      <Empty
        icon={FileText}
        heading="No matching notes"
        line="Try a different search term or date range"
        button={
          <button type="button" className={button} onClick={() => feed.store.clearFilters()}>
            {t("Clear Filters")}
          </button>
        }
      />
    );
  }
  if (feed.viewMode === "archived") {
    return (
      <Empty
        icon={Archive}
        heading="Nothing archived"
        line="Notes you archive are kept here, out of your main feed"
        button={
          <button type="button" className={button} onClick={() => page.setViewMode("active")}>
            Back to notes
          </button>
        }
      />
    );
  }
  const takeRunning = recording.phase === "recording" || recording.phase === "paused";
  return (
    <Empty
      icon={FileText}
      heading="No notes yet"
      line="Record a meeting or capture a quick note to get started"
      button={
        <button
          type="button"
          className={button}
          onClick={() => (takeRunning ? recording.openOverlay() : void recording.startRecording())}
        >
          <Mic size={16} aria-hidden="true" />
          Start
        </button>
      }
    />
  );
}
