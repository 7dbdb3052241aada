// The note page's core state: one opening per route id (a stale one is dropped), the three
// realtime channels of that id, the refetch rules of a ready note, and processing and
// retranscribing with their optimistic status.
import { useCallback, useEffect, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { useTaskList } from "../actions/use-task-list";
import type { Task } from "../actions/task-model";
import { loadNoteTasks } from "../actions/task-service";
import { processNote } from "../services/process-note";
import { useTableChannel } from "../services/table-channel";
import {
  NO_TEMPLATE_PREFS,
  type SummaryTemplate,
  type TemplatePrefs,
} from "../templates/template-model";
import { openNote, refetchSummariesAndTasks } from "./note-opening";
import {
  checkedNote,
  keptSelection,
  noteStatus,
  type Note,
  type NoteSummary,
  type RecordingMarker,
} from "./note-records";
import { loadSummaries } from "./note-service";

export type NoteTab = "capture" | "recall" | "action";

export function useNotePage(id: string) {
  const navigate = useNavigate();
  const [note, setNote] = useState<Note | null>(null);
  const [loading, setLoading] = useState(true);
  const [notFound, setNotFound] = useState(false);
  const [summaries, setSummaries] = useState<NoteSummary[]>([]);
  const [selectedSummaryId, setSelectedSummaryId] = useState<string | null>(null);
  const taskList = useTaskList();
  const { setTasks } = taskList;
  const [markers, setMarkers] = useState<RecordingMarker[]>([]);
  const [templates, setTemplates] = useState<SummaryTemplate[]>([]);
  const [prefs, setPrefs] = useState<TemplatePrefs>(NO_TEMPLATE_PREFS);
  const [activeTab, setActiveTab] = useState<NoteTab>("recall");
  const [processing, setProcessing] = useState(false);
  const [generatingTemplateId, setGeneratingTemplateId] = useState<string | null>(null);
  const [chatOpen, setChatOpen] = useState(false);
  const inFlight = useRef(false);
  const currentId = useRef(id);
  const [openedId, setOpenedId] = useState(id);
  if (openedId !== id) {
    // Another note in place: every part starts again from its initial value.
    setOpenedId(id);
    setLoading(true);
    setNotFound(false);
    setNote(null);
    setSummaries([]);
    setSelectedSummaryId(null);
    setTasks([]);
    setMarkers([]);
    setGeneratingTemplateId(null);
    setActiveTab("recall");
    setChatOpen(false);
  }

  const keepSummaries = useCallback((list: NoteSummary[]) => {
    setSummaries(list);
    setSelectedSummaryId((selected) => keptSelection(list, selected));
  }, []);

  useEffect(() => {
    currentId.current = id;
    let current = true;
    void openNote(id).then((opening) => {
      if (!current) return;
      if (opening.kind === "foreign") {
        void navigate("/");
        return;
      }
      if (opening.kind === "missing") {
        setNotFound(true);
        setLoading(false);
        return;
      }
      setNote(opening.note);
      if (opening.summaries) {
        setSummaries(opening.summaries);
        setSelectedSummaryId(opening.summaries[0]?.id ?? null);
      }
      if (opening.tasks) setTasks(opening.tasks);
      if (opening.markers) setMarkers(opening.markers);
      if (opening.templates) setTemplates(opening.templates);
      setPrefs(opening.prefs ?? NO_TEMPLATE_PREFS);
      setLoading(false);
    });
    return () => {
      current = false;
    };
  }, [id, navigate, setTasks]);

  const refetch = useCallback(
    () =>
      refetchSummariesAndTasks(id).then(([freshSummaries, freshTasks]) => {
        if (currentId.current !== id) return;
        if (freshSummaries) keepSummaries(freshSummaries);
        if (freshTasks) setTasks(freshTasks);
      }),
    [id, keepSummaries, setTasks],
  );

  useTableChannel<Note>(`note-${id}`, id, { table: "notes", filter: `id=eq.${id}` }, (change) => {
    if (change.eventType !== "UPDATE") return;
    const row = checkedNote(change.new);
    setNote((held) => (held ? { ...held, ...row, audio_files: held.audio_files } : held));
    if (noteStatus(row) === "ready") void refetch();
  });

  useTableChannel<NoteSummary>(
    `summaries-${id}`,
    id,
    { table: "note_summaries", filter: `note_id=eq.${id}` },
    () => {
      void loadSummaries(id).then((list) => {
        if (!list || currentId.current !== id) return;
        keepSummaries(list);
        setGeneratingTemplateId(null);
      });
    },
  );

  useTableChannel<Task>(`tasks-${id}`, id, { table: "tasks", filter: `note_id=eq.${id}` }, () => {
    void loadNoteTasks(id).then((list) => {
      if (list && currentId.current === id) setTasks(list);
    });
  });

  const status = note ? noteStatus(note) : null;
  useEffect(() => {
    if (status === "ready" && (activeTab === "recall" || activeTab === "action")) void refetch();
  }, [status, activeTab, refetch]);

  /** Runs one processing request at a time; a failure puts `fallback` back while the page
   *  still shows "processing". */
  const runProcessing = useCallback(
    async (force: boolean, fallback: string, logTag: string) => {
      if (!note || inFlight.current) return;
      inFlight.current = true;
      setProcessing(true);
      setNote((held) => held && { ...held, status: "processing" });
      try {
        await processNote(note.id, force);
      } catch (error) {
        setNote((held) =>
          held && noteStatus(held) === "processing" ? { ...held, status: fallback } : held,
        );
        console.warn(logTag, error);
      } finally {
        inFlight.current = false;
        setProcessing(false);
      }
    },
    [note],
  );

  const generateNotes = useCallback(
    () => runProcessing(false, "pending", "[note] processing failed:"),
    [runProcessing],
  );
  const retranscribe = useCallback(
    () => runProcessing(true, "ready", "[note] retranscribe failed:"),
    [runProcessing],
  );

  const chooseTab = useCallback((tab: NoteTab) => {
    setActiveTab(tab);
    setChatOpen(false);
  }, []);

  return {
    id,
    note,
    setNote,
    loading,
    notFound,
    status,
    summaries,
    setSummaries,
    selectedSummaryId,
    setSelectedSummaryId,
    taskList,
    markers,
    templates,
    setTemplates,
    prefs,
    setPrefs,
    activeTab,
    chooseTab,
    processing,
    generateNotes,
    retranscribe,
    generatingTemplateId,
    setGeneratingTemplateId,
    chatOpen,
    setChatOpen,
  };
}

export type NotePageState = ReturnType<typeof useNotePage>;
