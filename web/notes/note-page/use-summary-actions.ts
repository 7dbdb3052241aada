// What the Recall tab does with the note's summaries: the chip menu, generating a summary with a
// template, saving an edited summary and deleting one, with the drawers' open state.
import { useCallback, useState } from "react";
import { useTranslation } from "react-i18next";
import { useToast } from "../../platform/providers/ToastProvider";
import type { SummaryTemplate } from "../templates/template-model";
import { keptSelection, type NoteSummary } from "./note-records";
import {
  loadSummaries,
  removeSummary,
  requestSummary,
  writeNoteStatus,
  writeSummary,
} from "./note-service";
import type { NotePageState } from "./use-note-page";

export const SAVE_FAILED = "Couldn't save the summary.";
export const DELETE_FAILED = "Couldn't delete the summary.";

/** The newest summary made with the template, or null. */
export function newestOfTemplate(summaries: readonly NoteSummary[], templateId: string) {
  return summaries.findLast((summary) => summary.template_id === templateId) ?? null;
}

export function useSummaryActions(page: NotePageState) {
  const { t } = useTranslation();
  const toast = useToast();
  const { note, setNote, summaries, setSummaries, selectedSummaryId, setSelectedSummaryId } = page;
  const [menuSummaryId, setMenuSummaryId] = useState<string | null>(null);
  const [editing, setEditing] = useState<NoteSummary | null>(null);
  const [saving, setSaving] = useState(false);
  const [saveError, setSaveError] = useState<string | null>(null);
  const [deletingId, setDeletingId] = useState<string | null>(null);
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [drawerTemplate, setDrawerTemplate] = useState<SummaryTemplate | null>(null);
  const [detailsTemplate, setDetailsTemplate] = useState<SummaryTemplate | null>(null);

  const clickChip = useCallback(
    (summary: NoteSummary, selected: boolean) => {
      if (selected) {
        setMenuSummaryId((open) => (open === summary.id ? null : summary.id));
        return;
      }
      setMenuSummaryId(null);
      setSelectedSummaryId(summary.id);
    },
    [setSelectedSummaryId],
  );

  const generateSummaryWithTemplate = useCallback(
    async (templateId: string) => {
      if (!note) return;
      const first = summaries.length === 0;
      page.setGeneratingTemplateId(templateId);
      setDrawerOpen(false);
      const setStatus = (status: string) => setNote((held) => held && { ...held, status });
      if (first) setStatus("processing");
      try {
        if (first) await writeNoteStatus(note.id, "processing");
        await requestSummary(note.id, templateId);
        const list = await loadSummaries(note.id);
        if (list) {
          setSummaries(list);
          const made = newestOfTemplate(list, templateId);
          setSelectedSummaryId(made?.id ?? keptSelection(list, selectedSummaryId));
        }
        if (first) setStatus("ready");
      } catch (error) {
        console.error("Failed to generate summary:", error);
        if (first) {
          setStatus("ready");
          await writeNoteStatus(note.id, "ready");
        }
      } finally {
        page.setGeneratingTemplateId(null);
      }
    },
    [note, summaries.length, page, setNote, setSummaries, setSelectedSummaryId, selectedSummaryId],
  );

  const openEditor = useCallback((summary: NoteSummary) => {
    setMenuSummaryId(null);
    setSaveError(null);
    setEditing(summary);
  }, []);

  const closeEditor = useCallback(() => {
    setEditing(null);
    setSaveError(null);
  }, []);

  /** Stores the edit; a refusal keeps the drawer open with its text and says so. */
  const saveSummaryEdit = useCallback(
    async (title: string, markdown: string) => {
      if (!editing) return;
      setSaving(true);
      setSaveError(null);
      const values = { title: title.trim(), content: markdown.trim() };
      let error: Awaited<ReturnType<typeof writeSummary>>;
      try {
        error = await writeSummary(editing.id, values.title, values.content);
      } finally {
        setSaving(false);
      }
      if (error) {
        setSaveError(t(SAVE_FAILED));
        return;
      }
      setSummaries((list) =>
        list.map((summary) => (summary.id === editing.id ? { ...summary, ...values } : summary)),
      );
      setEditing(null);
    },
    [editing, setSummaries, t],
  );

  const viewTemplate = useCallback(
    (summary: NoteSummary) => {
      setMenuSummaryId(null);
      const found = page.templates.find((template) => template.id === summary.template_id);
      if (found) setDetailsTemplate(found);
    },
    [page.templates],
  );

  const askDelete = useCallback((summary: NoteSummary) => {
    setMenuSummaryId(null);
    setDeletingId(summary.id);
  }, []);

  /** Removes the waiting summary at once; a refusal puts the list and selection back. */
  const confirmDelete = useCallback(async () => {
    const id = deletingId;
    if (!id) return;
    const before = { list: summaries, selected: selectedSummaryId };
    const remaining = summaries.filter((summary) => summary.id !== id);
    setMenuSummaryId(null);
    setSummaries(remaining);
    if (selectedSummaryId === id || (selectedSummaryId === null && summaries[0]?.id === id)) {
      setSelectedSummaryId(remaining[0]?.id ?? null);
    }
    setDeletingId(null);
    if (await removeSummary(id)) {
      setSummaries(before.list);
      setSelectedSummaryId(before.selected);
      toast.error(t(DELETE_FAILED));
    }
  }, [deletingId, summaries, selectedSummaryId, setSummaries, setSelectedSummaryId, toast, t]);

  const closeDrawer = useCallback(() => {
    setDrawerOpen(false);
    setDrawerTemplate(null);
  }, []);

  return {
    menuSummaryId,
    setMenuSummaryId,
    clickChip,
    editing,
    saving,
    saveError,
    openEditor,
    closeEditor,
    saveSummaryEdit,
    deleting: summaries.find((summary) => summary.id === deletingId) ?? null,
    askDelete,
    cancelDelete: () => setDeletingId(null),
    confirmDelete,
    drawerOpen,
    openDrawer: () => setDrawerOpen(true),
    closeDrawer,
    drawerTemplate,
    setDrawerTemplate,
    detailsTemplate,
    viewTemplate,
    closeDetails: () => setDetailsTemplate(null),
    generateSummaryWithTemplate,
  };
}

export type SummaryActions = ReturnType<typeof useSummaryActions>;
