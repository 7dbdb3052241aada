// The Recall tab: a chip per summary (the selected one with its menu), the generating chip or the
// plus button, the processing and failure banners, and the shown summary or an empty state.
import {
  ChevronDown,
  ChevronUp,
  FileText,
  LoaderCircle,
  Plus,
  RotateCw,
  TriangleAlert,
} from "lucide-react";
import { useTranslation } from "react-i18next";
import { buttonClass, joinClassNames } from "../../platform/ui/classes";
import { MarkdownContent } from "../chat/markdown";
import { shownSummary, type NoteSummary } from "./note-records";
import { MenuDivider, MenuItem, PopoverMenu } from "./PopoverMenu";
import { EmptyState, GenerateNotesButton } from "./StatusPanels";
import type { NotePageState } from "./use-note-page";
import type { SummaryActions } from "./use-summary-actions";

interface RecallTabProps {
  page: NotePageState;
  actions: SummaryActions;
}

export function RecallTab({ page, actions }: RecallTabProps) {
  const { t } = useTranslation();
  const { note, status, summaries } = page;
  if (!note) return null;
  const shown = shownSummary(summaries, page.selectedSummaryId);
  return (
    <div className="flex flex-col gap-4 px-4 py-4">
      {(summaries.length > 0 || status === "ready") && <SummaryRow page={page} actions={actions} />}
      {status === "processing" && (
        <div
          role="status"
          className="flex animate-pulse items-center gap-2 rounded-xl bg-background-secondary px-4 py-3 text-sm"
        >
          <LoaderCircle size={16} className="animate-spin" aria-hidden="true" />
          {note.transcript ? t("Generating summary...") : t("Processing your note...")}
        </div>
      )}
      {status === "failed" && (
        <div className="flex items-center gap-3 rounded-xl bg-error-bg px-4 py-3 text-sm text-error">
          <TriangleAlert size={16} className="shrink-0" aria-hidden="true" />
          <span className="flex-1">{t("Something went wrong while processing this note.")}</span>
          <button
            type="button"
            className="inline-flex items-center gap-1 font-medium"
            disabled={page.processing}
            onClick={() => void page.generateNotes()}
          >
            <RotateCw
              size={14}
              className={page.processing ? "animate-spin" : undefined}
              aria-hidden="true"
            />
            {t("Retry")}
          </button>
        </div>
      )}
      {status === "ready" && shown && (
        <article onClick={() => actions.setMenuSummaryId(null)} data-summary-id={shown.id}>
          <h1 className="mb-3 text-xl font-bold">
            {shown.title || note.title || t("Untitled Note")}
          </h1>
          <MarkdownContent content={shown.content} />
        </article>
      )}
      {status === "ready" && !shown && (
        <EmptyState
          icon={<FileText size={32} aria-hidden="true" />}
          title={t("No summaries yet")}
          detail={t("Choose a template to summarize this note")}
        >
          <button type="button" className={buttonClass()} onClick={actions.openDrawer}>
            {t("Generate Summary")}
          </button>
        </EmptyState>
      )}
      {status === "pending" && (
        <EmptyState
          title={t("Ready to generate notes")}
          detail={t("Transcribe this recording and generate AI summaries and action items.")}
        >
          <GenerateNotesButton
            processing={page.processing}
            onGenerate={() => void page.generateNotes()}
          />
        </EmptyState>
      )}
    </div>
  );
}

function SummaryRow({ page, actions }: RecallTabProps) {
  const { t } = useTranslation();
  const { summaries, selectedSummaryId, generatingTemplateId } = page;
  const selectedId = selectedSummaryId ?? summaries[0]?.id ?? null;
  return (
    <div className="flex flex-wrap items-center gap-2" data-testid="summary-chips">
      {summaries.map((summary) => (
        <SummaryChip
          key={summary.id}
          summary={summary}
          selected={summary.id === selectedId}
          actions={actions}
          canViewTemplate={Boolean(summary.template_id)}
        />
      ))}
      {generatingTemplateId && (
        <span className="inline-flex items-center gap-1.5 rounded-full border border-border px-3 py-1 text-xs">
          <LoaderCircle size={12} className="animate-spin" aria-hidden="true" />
          {t("Generating…")}
        </span>
      )}
      {page.status === "ready" && !generatingTemplateId && (
        <button
          type="button"
          title={t("Generate summary with template")}
          aria-label={t("Generate summary with template")}
          className="flex size-7 items-center justify-center rounded-full border border-border text-foreground-secondary hover:bg-background-secondary"
          onClick={actions.openDrawer}
        >
          <Plus size={14} aria-hidden="true" />
        </button>
      )}
    </div>
  );
}

function SummaryChip({
  summary,
  selected,
  actions,
  canViewTemplate,
}: {
  summary: NoteSummary;
  selected: boolean;
  actions: SummaryActions;
  canViewTemplate: boolean;
}) {
  const { t } = useTranslation();
  const menuOpen = selected && actions.menuSummaryId === summary.id;
  const Chevron = menuOpen ? ChevronUp : ChevronDown;
  return (
    <div className="relative">
      <button
        type="button"
        aria-pressed={selected}
        aria-expanded={selected ? menuOpen : undefined}
        data-chip-id={summary.id}
        className={joinClassNames(
          "inline-flex items-center gap-1 rounded-full border px-3 py-1 text-xs font-medium transition-transform",
          selected
            ? "scale-105 border-foreground bg-foreground text-background"
            : "border-border text-foreground-secondary hover:bg-background-secondary",
        )}
        onClick={() => actions.clickChip(summary, selected)}
      >
        {summary.summary_templates?.name ?? "Summary"}
        {selected && <Chevron size={12} aria-hidden="true" />}
      </button>
      {menuOpen && (
        <PopoverMenu align="left" onClose={() => actions.setMenuSummaryId(null)}>
          <MenuItem onClick={() => actions.openEditor(summary)}>{t("Edit Summary")}</MenuItem>
          {canViewTemplate && (
            <MenuItem onClick={() => actions.viewTemplate(summary)}>{t("View Template")}</MenuItem>
          )}
          <MenuDivider />
          <MenuItem danger onClick={() => actions.askDelete(summary)}>
            {t("Delete Summary")}
          </MenuItem>
        </PopoverMenu>
      )}
    </div>
  );
}
