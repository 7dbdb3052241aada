// The update state of the signed-in application: the running version and, 4 s after mounting, a
// silent look for a new version.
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
import { checkForUpdate, getAppVersion, type UpdateInfo } from "./updater";

export const SILENT_CHECK_DELAY_MS = 4000;

export type UpdateStatus =
  "idle" | "checking" | "available" | "uptodate" | "downloading" | "ready" | "error";

export interface UpdaterState {
  version: string;
  status: UpdateStatus;
  update: UpdateInfo | null;
  error: string | null;
  check: (options?: { silent?: boolean }) => Promise<void>;
}

const UpdaterContext = createContext<UpdaterState | null>(null);

export function UpdaterProvider({ children }: { children: ReactNode }) {
  const [version, setVersion] = useState("…");
  const [status, setStatus] = useState<UpdateStatus>("idle");
  const [update, setUpdate] = useState<UpdateInfo | null>(null);
  const [error, setError] = useState<string | null>(null);
  const checking = useRef(false);

  const check = useCallback(async ({ silent = false }: { silent?: boolean } = {}) => {
    if (checking.current) return;
    checking.current = true;
    setError(null);
    setStatus("checking");
    try {
      const found = await checkForUpdate();
      if (found) {
        setUpdate(found);
        setStatus("available");
      } else {
        setStatus(silent ? "idle" : "uptodate");
      }
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : "Update check failed.");
      setStatus("error");
    } finally {
      checking.current = false;
    }
  }, []);

  useEffect(() => {
    let mounted = true;
    void getAppVersion().then((running) => {
      if (mounted) setVersion(running);
    });
    const timer = setTimeout(() => void check({ silent: true }), SILENT_CHECK_DELAY_MS);
    return () => {
      mounted = false;
      clearTimeout(timer);
    };
  }, [check]);

  const value = useMemo(
    () => ({ version, status, update, error, check }),
    [version, status, update, error, check],
  );
  return <UpdaterContext.Provider value={value}>{children}</UpdaterContext.Provider>;
}

export function useUpdater(): UpdaterState {
  const state = useContext(UpdaterContext);
  if (!state) throw new Error("useUpdater must be used within an <UpdaterProvider>");
  return state;
}
