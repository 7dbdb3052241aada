// The actions page's state: the first load (from a snapshot when the user returns within five
// minutes), completed items page by page, the realtime channel of the user's items, and the
// snapshot left behind at unmount.
import { useCallback, useEffect, useRef, useState, type UIEvent } from "react";
import { useAuth } from "../../platform/auth/AuthProvider";
import {
  dropListSnapshot,
  readListSnapshot,
  saveListSnapshot,
} from "../../platform/auth/list-snapshots";
import { useTableChannel } from "../services/table-channel";
import { actionsService, COMPLETED_PAGE_SIZE, completedReloadSize } from "./actions-service";
import {
  appendCompletedPage,
  applyTaskChange,
  withInsertedTask,
  type TaskChange,
} from "./actions-model";
import type { Task } from "./task-model";
import { useTaskList } from "./use-task-list";

export const ACTIONS_SNAPSHOT_KEY = "actions";
export const ACTIONS_CHANNEL = "tasks-updates";

export interface ActionsSnapshot {
  items: Task[];
  offset: number;
  hasMore: boolean;
  scrollTop: number;
}

export function useActionsPage() {
  const { user } = useAuth();
  const userId = user?.id ?? null;
  const [snapshot] = useState(() => readListSnapshot<ActionsSnapshot>(ACTIONS_SNAPSHOT_KEY));
  const list = useTaskList(() => snapshot?.items ?? []);
  const { tasks, setTasks } = list;
  const [loading, setLoading] = useState(snapshot === null);
  const [offset, setOffset] = useState(snapshot?.offset ?? 0);
  const [hasMore, setHasMore] = useState(snapshot?.hasMore ?? true);
  const [loadingMore, setLoadingMore] = useState(false);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const scrollTop = useRef(snapshot?.scrollTop ?? 0);
  const scrollRestored = useRef(snapshot === null);
  const latest = useRef({ tasks, offset, hasMore });
  const pageRunning = useRef(false);

  useEffect(() => {
    latest.current = { tasks, offset, hasMore };
  }, [tasks, offset, hasMore]);

  // The first load: open items and as many completed ones as were shown, together.
  useEffect(() => {
    let mounted = true;
    const size = completedReloadSize(snapshot?.offset ?? 0);
    void Promise.all([
      actionsService.listOpenTasks(),
      actionsService.listCompletedTasks(size, 0),
    ]).then(([open, completed]) => {
      if (!mounted) return;
      if (open.data && completed.data) {
        setTasks([...open.data, ...completed.data]);
        setHasMore(completed.data.length === size);
        setOffset(completed.data.length);
      }
      setLoading(false);
    });
    return () => {
      mounted = false;
    };
  }, [snapshot, setTasks]);

  // The snapshot at unmount, or none for an empty list.
  useEffect(
    () => () => {
      const { tasks: items, offset: shown, hasMore: more } = latest.current;
      if (items.length === 0) dropListSnapshot(ACTIONS_SNAPSHOT_KEY);
      else {
        saveListSnapshot<ActionsSnapshot>(ACTIONS_SNAPSHOT_KEY, {
          items,
          offset: shown,
          hasMore: more,
          scrollTop: scrollTop.current,
        });
      }
    },
    [],
  );

  // Realtime: each change of the user's items applied to the list; an insert is read again.
  useTableChannel<Task>(
    ACTIONS_CHANNEL,
    userId,
    { table: "tasks", filter: `user_id=eq.${userId}` },
    (payload) => {
      const change = payload as unknown as TaskChange;
      if (change.eventType !== "INSERT") {
        setTasks((current) => applyTaskChange(current, change));
        return;
      }
      if (change.new.status === "dismissed") return;
      void actionsService.readTask(change.new.id).then((task) => {
        if (task && task.status !== "dismissed") {
          setTasks((current) => withInsertedTask(current, task));
        }
      });
    },
  );

  const loadMore = useCallback(async () => {
    const { offset: from, hasMore: more } = latest.current;
    if (!more || pageRunning.current) return;
    pageRunning.current = true;
    setLoadingMore(true);
    const page = await actionsService.listCompletedTasks(COMPLETED_PAGE_SIZE, from);
    const rows = page.data;
    if (rows) {
      const paging = { offset: from, hasMore: more };
      const next = (tasks: Task[]) =>
        appendCompletedPage({ ...paging, tasks }, rows, COMPLETED_PAGE_SIZE);
      const { offset: nextOffset, hasMore: nextHasMore } = next([]);
      latest.current = { ...latest.current, offset: nextOffset, hasMore: nextHasMore };
      setTasks((current) => next(current).tasks);
      setOffset(nextOffset);
      setHasMore(nextHasMore);
    }
    pageRunning.current = false;
    setLoadingMore(false);
  }, [setTasks]);

  // The end marker asks for the next page whenever it comes into view, once the first load ended.
  const [marker, setMarker] = useState<HTMLElement | null>(null);
  useEffect(() => {
    if (!marker || !hasMore || loading) return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) void loadMore();
      },
      { threshold: 0.1 },
    );
    observer.observe(marker);
    return () => observer.disconnect();
  }, [marker, hasMore, loading, offset, loadMore]);

  /** Puts the snapshot's scroll position on the list's scroll area once. */
  const scrollAreaRef = useCallback((element: HTMLElement | null) => {
    if (!element || scrollRestored.current) return;
    scrollRestored.current = true;
    element.scrollTop = scrollTop.current;
  }, []);

  const onScroll = useCallback((event: UIEvent<HTMLElement>) => {
    scrollTop.current = event.currentTarget.scrollTop;
  }, []);

  const selectedTask = selectedId ? (tasks.find((task) => task.id === selectedId) ?? null) : null;

  return {
    ...list,
    loading,
    offset,
    hasMore,
    loadingMore,
    selectedTask,
    selectTask: (task: Task | null) => setSelectedId(task?.id ?? null),
    scrollAreaRef,
    onScroll,
    endMarkerRef: setMarker,
  };
}
