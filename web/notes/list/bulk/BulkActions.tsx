// What the selection mode's bar does: labels the selected notes, merges them (after
// `MergeNotesDialog`), archives or unarchives them, syncs them and deletes them (after the
// confirmation). The notes list owns the selection and the loaded notes and mounts this while
// selection mode is on.
import { useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { ConfirmDialog } from "../../../platform/ui/ConfirmDialog";
import { LabelPicker } from "../../labels/LabelPicker";
import { labelService } from "../../labels/label-service";
import type { FeedNote, ViewMode } from "../feed-types";
import { BulkActionBar } from "./BulkActionBar";
import { deleteNotes, setNotesArchived } from "./bulk-notes";
import { canMergeSelection, MERGE_FAILED, mergeNotes, mergeOrder } from "./merge";
import { MergeNotesDialog } from "./MergeNotesDialog";
import type { NotesSync } from "../../export/use-notes-sync";

export interface BulkActionsProps {
  /** The selected note ids. */
  selectedIds: ReadonlySet<string>;
  /** The notes the list has loaded (the feed's `notes`): merging reads their status and times. */
  notes: readonly FeedNote[];
  /** The list's view: "active" or "archived". */
  viewMode: ViewMode;
  /** Ends selection mode and empties the selection. */
  onExitSelection: () => void;
  /** Takes notes out of the shown list (the feed store's `removeNotes`). */
  onRemoveNotes: (noteIds: string[]) => void;
  /** Reads the list again (the feed store's `loadNotes`). */
  onReload: () => void;
  /** The page's one `useNotesSync()`, shared with the notes' own "Sync" item. */
  sync: NotesSync;
}

type OpenDialog = "label" | "merge" | "delete" | null;

const errorText = (error: unknown) => (error instanceof Error ? error.message : "");

export function BulkActions({
  selectedIds,
  notes,
  viewMode,
  onExitSelection,
  onRemoveNotes,
  onReload,
  sync,
}: BulkActionsProps) {
  const { t } = useTranslation();
  const [dialog, setDialog] = useState<OpenDialog>(null);
  const [merging, setMerging] = useState(false);
  const busy = useRef({ merging: false, deleting: false });
  const ids = [...selectedIds];
  const count = ids.length;
  const canMerge = canMergeSelection(selectedIds, notes);
  const close = () => setDialog(null);

  const merge = async (archiveOriginals: boolean) => {
    if (!canMerge || busy.current.merging) return;
    busy.current.merging = true;
    close();
    setMerging(true);
    const noteIds = mergeOrder(selectedIds, notes);
    try {
      await mergeNotes(noteIds);
      if (archiveOriginals) await setNotesArchived(noteIds, true);
      onExitSelection();
      onReload();
    } catch (error) {
      console.error("[merge-notes] failed:", error);
      window.alert(t(errorText(error) || MERGE_FAILED));
    } finally {
      busy.current.merging = false;
      setMerging(false);
    }
  };

  const applyLabels = async (labelIds: Set<string>) => {
    const results = await Promise.allSettled(
      ids.map((id) => labelService.applyLabels(id, labelIds)),
    );
    // A failure keeps the picker open and selection mode on.
    const failure = results.find((result) => result.status === "rejected");
    if (failure) throw failure.reason;
    onExitSelection();
    onReload();
  };

  const setArchived = (archived: boolean) => {
    if (count === 0) return;
    onRemoveNotes(ids);
    onExitSelection();
    void setNotesArchived(ids, archived);
  };

  const syncSelected = async () => {
    if (count === 0) return;
    await sync.syncNotes(ids);
    onExitSelection();
  };

  const deleteSelected = async () => {
    if (busy.current.deleting) return;
    busy.current.deleting = true;
    try {
      const { deleted, failed } = await deleteNotes(ids);
      onRemoveNotes(deleted);
      close();
      onExitSelection();
      if (failed.length > 0) {
        const key =
          failed.length === 1
            ? "{{count}} note could not be deleted."
            : "{{count}} notes could not be deleted.";
        window.alert(t(key, { count: failed.length }));
      }
    } finally {
      busy.current.deleting = false;
    }
  };

  return (
    <>
      <BulkActionBar
        selectedCount={count}
        canMerge={canMerge}
        merging={merging}
        viewMode={viewMode}
        onLabel={() => setDialog("label")}
        onMerge={() => canMerge && setDialog("merge")}
        onArchive={() => setArchived(true)}
        onUnarchive={() => setArchived(false)}
        onExport={() => void syncSelected()}
        onDelete={() => setDialog("delete")}
      />
      <MergeNotesDialog
        open={dialog === "merge"}
        count={count}
        onMerge={() => void merge(false)}
        onMergeAndArchive={() => void merge(true)}
        onCancel={close}
      />
      {dialog === "label" && (
        <LabelPicker
          initialSelection={new Set()}
          title={t(count === 1 ? "Label {{count}} note" : "Label {{count}} notes", { count })}
          confirmLabel={t("Apply")}
          onConfirm={applyLabels}
          onClose={close}
        />
      )}
      <ConfirmDialog
        open={dialog === "delete"}
        title={t("Delete Notes")}
        message={t(
          count === 1
            ? "This permanently deletes {{count}} note and their recordings. To hide them without deleting, use Archive instead."
            : "This permanently deletes {{count}} notes and their recordings. To hide them without deleting, use Archive instead.",
          { count },
        )}
        confirmLabel={t("Delete")}
        variant="danger"
        onConfirm={() => void deleteSelected()}
        onCancel={close}
      />
    </>
  );
}
