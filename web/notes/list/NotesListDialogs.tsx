// What the notes list shows over itself: the delete confirmation, the rename dialog, the share
// dialog with its "Link copied" toast, the date-range picker, the label dialogs, and in selection
// mode the bulk actions with the "Sync to…" chooser.
import { Check } from "lucide-react";
import { useTranslation } from "react-i18next";
import { ConfirmDialog } from "../../platform/ui/ConfirmDialog";
import { labelService } from "../labels/label-service";
import { LabelFilter } from "../labels/LabelFilter";
import { LabelManager } from "../labels/LabelManager";
import { LabelPicker } from "../labels/LabelPicker";
import { ShareDialog } from "../sharing/ShareDialog";
import { BulkActions } from "./bulk/BulkActions";
import { DateRangePicker } from "./DateRangePicker";
import { RenameNoteDialog } from "./RenameNoteDialog";
import type { NotesListPageState } from "./use-notes-list-page";

export function NotesListDialogs({ page }: { page: NotesListPageState }) {
  const { t } = useTranslation();
  const { feed, actions, renameNote, labelsNote, selection } = page;
  const { store } = feed;
  return (
    <>
      <ConfirmDialog
        open={page.deleteNoteId !== null}
        title={t("Delete Note")}
        message={t(
          "This permanently deletes the note and its recordings. To hide it without deleting, use Archive instead.",
        )}
        confirmLabel={t("Delete")}
        variant="danger"
        onConfirm={() => void page.confirmDelete()}
        onCancel={() => page.setDeleteNoteId(null)}
      />
      {renameNote && (
        <RenameNoteDialog
          key={renameNote.id}
          initialTitle={renameNote.title ?? ""}
          onSave={(title) => actions.renameNote(renameNote.id, title)}
          onClose={() => page.setRenameNoteId(null)}
        />
      )}
      {page.shareNoteId && (
        <ShareDialog
          noteId={page.shareNoteId}
          onClose={() => page.setShareNoteId(null)}
          onLinkCopied={page.showLinkCopied}
        />
      )}
      {page.linkCopiedVisible && (
        <div
          role="status"
          className="animate-fade-in fixed bottom-6 left-1/2 z-[110] flex -translate-x-1/2 items-center gap-2 rounded-full bg-foreground px-4 py-2 text-sm text-background shadow-lg"
        >
          <Check size={16} aria-hidden="true" />
          {t("Link copied to clipboard")}
        </div>
      )}
      <DateRangePicker
        open={page.datePickerOpen}
        initialStart={feed.customStart}
        initialEnd={feed.customEnd}
        onApply={(start, end) => {
          store.setCustomRange(start, end);
          page.setDatePickerOpen(false);
        }}
        onClose={() => page.setDatePickerOpen(false)}
      />
      {/* The manager is a drawer under the dialogs' layer: the filter steps aside while it shows. */}
      {page.labelFilterOpen && !page.labelManagerOpen && (
        <LabelFilter
          selected={feed.labelFilter}
          mode={feed.labelFilterMode}
          onChange={(selected, mode) => store.setLabelFilter(selected, mode)}
          onClose={() => page.setLabelFilterOpen(false)}
          onManage={() => page.setLabelManagerOpen(true)}
        />
      )}
      {page.labelManagerOpen && (
        <LabelManager
          onClose={() => {
            page.setLabelManagerOpen(false);
            void store.loadLabels();
            void store.loadNotes();
          }}
        />
      )}
      {selection.selecting && (
        <BulkActions
          selectedIds={selection.selection}
          notes={feed.notes}
          viewMode={feed.viewMode}
          onExitSelection={selection.leave}
          onRemoveNotes={(ids) => store.removeNotes(ids)}
          onReload={() => void store.loadNotes()}
          sync={page.sync}
        />
      )}
      {page.sync.chooser}
      {labelsNote && (
        <LabelPicker
          key={labelsNote.id}
          title={t("Edit labels")}
          confirmLabel={t("Done")}
          initialSelection={new Set((labelsNote.labels ?? []).map((label) => label.id))}
          onConfirm={async (selection) => {
            await labelService.applyLabels(labelsNote.id, selection);
            void store.loadNotes();
          }}
          onClose={() => page.setLabelsNoteId(null)}
        />
      )}
    </>
  );
}
