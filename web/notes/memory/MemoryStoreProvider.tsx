// The memory store of the signed-in frame. So far it holds the access answer that decides whether
// the memory library is offered.
import {
  createContext,
  useCallback,
  useContext,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from "react";
import { fetchMemoryAccess } from "./memory-access";

export const MEMORY_ACCESS_MAX_AGE_MS = 300_000;

export interface MemoryStore {
  /** Null until the first answer. */
  canUseMemory: boolean | null;
  /** Asks again unless an answer younger than 300 s exists (force skips that) or a request runs. */
  loadAccess: (force?: boolean) => Promise<void>;
}

const MemoryStoreContext = createContext<MemoryStore | null>(null);

export function MemoryStoreProvider({
  children,
  requestAccess = fetchMemoryAccess,
}: {
  children: ReactNode;
  requestAccess?: () => Promise<boolean>;
}) {
  const [canUseMemory, setCanUseMemory] = useState<boolean | null>(null);
  const answeredAt = useRef<number | null>(null);
  const running = useRef(false);

  const loadAccess = useCallback(
    async (force = false) => {
      if (running.current) return;
      if (
        !force &&
        answeredAt.current !== null &&
        Date.now() - answeredAt.current < MEMORY_ACCESS_MAX_AGE_MS
      )
        return;
      running.current = true;
      try {
        const allowed = await requestAccess();
        answeredAt.current = Date.now();
        setCanUseMemory(allowed);
      } catch {
        setCanUseMemory((previous) => previous ?? false);
      } finally {
        running.current = false;
      }
    },
    [requestAccess],
  );

  const value = useMemo(() => ({ canUseMemory, loadAccess }), [canUseMemory, loadAccess]);
  return <MemoryStoreContext.Provider value={value}>{children}</MemoryStoreContext.Provider>;
}

export function useMemoryStore(): MemoryStore {
  const store = useContext(MemoryStoreContext);
  if (!store) throw new Error("useMemoryStore must be used within MemoryStoreProvider");
  return store;
}
