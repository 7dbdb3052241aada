// The memory store of the signed-in frame: whether the memory library is offered, and what the
// memory pages show (boards, graph and single memories), each kept for 90 s, with local edits
// applied at once, before the service answers.
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from "react";
import { NOTE_DELETED_EVENT } from "../services/note-deletion";
import { failureMessage, memoryApi, type MemoryApi } from "./memory-api";
import { fetchMemoryAccess } from "./memory-access";
import { checkedBoards, checkedGraph } from "./memory-checks";
import {
  entityNodeId,
  memoryNodeId,
  relabelGraphNodes,
  removeBoardItem,
  removeGraphNode,
  replaceBoardItem,
} from "./memory-store-edits";
import type {
  MemoryBoard,
  MemoryDetailEntry,
  MemoryGraphData,
  MemoryNodeKind,
  MemoryRecord,
} from "./memory-types";

export const MEMORY_ACCESS_MAX_AGE_MS = 300_000;
export const MEMORY_CACHE_MS = 90_000;
export const BOARDS_FAILED = "Failed to load memories";
export const GRAPH_FAILED = "Failed to load graph";
export const DETAIL_NOT_FOUND = "not_found";

export interface MemoryStore {
  /** Null until the first answer. */
  canUseMemory: boolean | null;
  /** Asks again unless an answer younger than 300 s exists (force skips that) or a request runs. */
  loadAccess: (force?: boolean) => Promise<void>;

  boxes: MemoryBoard[];
  boardsLoading: boolean;
  boardsError: string | null;
  graph: MemoryGraphData | null;
  graphLoading: boolean;
  graphError: string | null;
  /** Never throw; do nothing while a load of the same data runs, or, unless forced, while its
   *  last successful load is under 90 s old. */
  loadBoards: (force?: boolean) => Promise<void>;
  loadGraph: (force?: boolean) => Promise<void>;
  /** A memory's record and citations, from the cache when under 90 s old and not forced. */
  detail: (memoryId: string, force?: boolean) => Promise<MemoryDetailEntry>;
  applyCorrection: (memoryId: string, memory: MemoryRecord) => void;
  forget: (memoryId: string) => void;
  deleteEntity: (entityId: string) => void;
  updateGraphNodeLabel: (
    refId: string,
    kind: MemoryNodeKind,
    label: string,
    summary?: string | null,
  ) => void;
  /** Drops boards, graph and details so that the next load of each asks the service. */
  invalidateMemorySurfaces: () => void;
}

type StoreApi = Pick<MemoryApi, "boards" | "graph" | "get">;

const MemoryStoreContext = createContext<MemoryStore | null>(null);

const isFresh = (fetchedAt: number | null, maxAgeMs = MEMORY_CACHE_MS) =>
  fetchedAt !== null && Date.now() - fetchedAt < maxAgeMs;

/** A load of one kind of data: one at a time, and, unless forced, none while the last success
 *  (the time `run` puts in `fetchedAt`) is younger than `maxAgeMs`. */
function useGuardedLoad(
  run: () => Promise<void>,
  fetchedAt: { current: number | null },
  maxAgeMs = MEMORY_CACHE_MS,
) {
  const running = useRef(false);
  return useCallback(
    async (force = false) => {
      if (running.current || (!force && isFresh(fetchedAt.current, maxAgeMs))) return;
      running.current = true;
      try {
        await run();
      } finally {
        running.current = false;
      }
    },
    [run, fetchedAt, maxAgeMs],
  );
}

export function MemoryStoreProvider({
  children,
  requestAccess = fetchMemoryAccess,
  api = memoryApi,
}: {
  children: ReactNode;
  requestAccess?: () => Promise<boolean>;
  api?: StoreApi;
}) {
  const [canUseMemory, setCanUseMemory] = useState<boolean | null>(null);
  const answeredAt = useRef<number | null>(null);
  const fetchAccess = useCallback(async () => {
    try {
      const allowed = await requestAccess();
      answeredAt.current = Date.now();
      setCanUseMemory(allowed);
    } catch {
      setCanUseMemory((previous) => previous ?? false);
    }
  }, [requestAccess]);
  const loadAccess = useGuardedLoad(fetchAccess, answeredAt, MEMORY_ACCESS_MAX_AGE_MS);

  const [boxes, setBoxes] = useState<MemoryBoard[]>([]);
  const [boardsLoading, setBoardsLoading] = useState(false);
  const [boardsError, setBoardsError] = useState<string | null>(null);
  const boardsFetchedAt = useRef<number | null>(null);
  const [graph, setGraph] = useState<MemoryGraphData | null>(null);
  const [graphLoading, setGraphLoading] = useState(false);
  const [graphError, setGraphError] = useState<string | null>(null);
  const graphFetchedAt = useRef<number | null>(null);
  const details = useRef(new Map<string, MemoryDetailEntry>());

  const fetchBoards = useCallback(async () => {
    setBoardsLoading(true);
    try {
      const answer = await api.boards();
      setBoxes(checkedBoards(answer?.boxes));
      setBoardsError(null);
      boardsFetchedAt.current = Date.now();
    } catch (error) {
      setBoardsError(failureMessage(error) ?? BOARDS_FAILED);
    } finally {
      setBoardsLoading(false);
    }
  }, [api]);

  const fetchGraph = useCallback(async () => {
    setGraphLoading(true);
    try {
      const answer = await api.graph();
      if (answer?.error) {
        setGraphError(String(answer.error));
      } else {
        setGraph(checkedGraph(answer));
        setGraphError(null);
        graphFetchedAt.current = Date.now();
      }
    } catch (error) {
      setGraphError(failureMessage(error) ?? GRAPH_FAILED);
    } finally {
      setGraphLoading(false);
    }
  }, [api]);

  const loadBoards = useGuardedLoad(fetchBoards, boardsFetchedAt);
  const loadGraph = useGuardedLoad(fetchGraph, graphFetchedAt);

  const detail = useCallback(
    async (memoryId: string, force = false) => {
      const cached = details.current.get(memoryId);
      if (!force && cached && isFresh(cached.fetchedAt)) return cached;
      const answer = await api.get(memoryId);
      if (answer?.error) throw new Error(String(answer.error));
      if (!answer?.memory) throw new Error(DETAIL_NOT_FOUND);
      const entry: MemoryDetailEntry = {
        memory: answer.memory,
        citations: Array.isArray(answer.citations) ? answer.citations : [],
        fetchedAt: Date.now(),
      };
      details.current.set(memoryId, entry);
      return entry;
    },
    [api],
  );

  const applyCorrection = useCallback((memoryId: string, memory: MemoryRecord) => {
    const cached = details.current.get(memoryId);
    if (cached) details.current.set(memoryId, { ...cached, memory, fetchedAt: Date.now() });
    setBoxes((current) => replaceBoardItem(current, memoryId, memory));
  }, []);

  const forget = useCallback((memoryId: string) => {
    details.current.delete(memoryId);
    setBoxes((current) => removeBoardItem(current, memoryId));
    setGraph((current) => current && removeGraphNode(current, memoryNodeId(memoryId)));
  }, []);

  const deleteEntity = useCallback((entityId: string) => {
    details.current.delete(entityId);
    setGraph((current) => current && removeGraphNode(current, entityNodeId(entityId)));
  }, []);

  const updateGraphNodeLabel = useCallback(
    (refId: string, kind: MemoryNodeKind, label: string, summary?: string | null) => {
      setGraph((current) => current && relabelGraphNodes(current, refId, kind, label, summary));
    },
    [],
  );

  const invalidateMemorySurfaces = useCallback(() => {
    setBoxes([]);
    boardsFetchedAt.current = null;
    setGraph(null);
    graphFetchedAt.current = null;
    details.current.clear();
  }, []);

  useEffect(() => {
    window.addEventListener(NOTE_DELETED_EVENT, invalidateMemorySurfaces);
    return () => window.removeEventListener(NOTE_DELETED_EVENT, invalidateMemorySurfaces);
  }, [invalidateMemorySurfaces]);

  const value = useMemo<MemoryStore>(
    () => ({
      canUseMemory,
      loadAccess,
      boxes,
      boardsLoading,
      boardsError,
      graph,
      graphLoading,
      graphError,
      loadBoards,
      loadGraph,
      detail,
      applyCorrection,
      forget,
      deleteEntity,
      updateGraphNodeLabel,
      invalidateMemorySurfaces,
    }),
    [
      canUseMemory,
      loadAccess,
      boxes,
      boardsLoading,
      boardsError,
      graph,
      graphLoading,
      graphError,
      loadBoards,
      loadGraph,
      detail,
      applyCorrection,
      forget,
      deleteEntity,
      updateGraphNodeLabel,
      invalidateMemorySurfaces,
    ],
  );
  return <MemoryStoreContext.Provider value={value}>{children}</MemoryStoreContext.Provider>;
}

export function useMemoryStore(): MemoryStore {
  const store = useContext(MemoryStoreContext);
  if (!store) throw new Error("useMemoryStore must be used within MemoryStoreProvider");
  return store;
}
