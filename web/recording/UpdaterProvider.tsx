// The update state of the signed-in application: the running version, a silent look for a new
// version 4 s after mounting, and the operations that check by hand, install and restart.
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
import {
  checkForUpdate,
  downloadAndInstallUpdate,
  getAppVersion,
  relaunchApp,
  type UpdateInfo,
  type UpdateProgress,
} from "./updater";

export const SILENT_CHECK_DELAY_MS = 4000;

export type UpdateStatus =
  "idle" | "checking" | "available" | "uptodate" | "downloading" | "ready" | "error";

export interface UpdaterState {
  version: string;
  status: UpdateStatus;
  update: UpdateInfo | null;
  progress: UpdateProgress | null;
  error: string | null;
  check: (options?: { silent?: boolean }) => Promise<void>;
  install: () => Promise<void>;
  relaunch: () => Promise<void>;
}

const UpdaterContext = createContext<UpdaterState | null>(null);

function failureText(failure: unknown, fallback: string): string {
  return failure instanceof Error ? failure.message : fallback;
}

export function useUpdaterState(): UpdaterState {
  const [version, setVersion] = useState("…");
  const [status, setStatus] = useState<UpdateStatus>("idle");
  const [update, setUpdate] = useState<UpdateInfo | null>(null);
  const [progress, setProgress] = useState<UpdateProgress | null>(null);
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
      setError(failureText(failure, "Update check failed."));
      setStatus("error");
    } finally {
      checking.current = false;
    }
  }, []);

  const install = useCallback(async () => {
    if (!update) return;
    setError(null);
    setStatus("downloading");
    setProgress({ downloaded: 0, contentLength: 0, fraction: 0 });
    try {
      await downloadAndInstallUpdate(setProgress);
      setStatus("ready");
    } catch (failure) {
      setError(failureText(failure, "Update download failed."));
      setStatus("error");
    }
  }, [update]);

  const relaunch = useCallback(async () => {
    try {
      await relaunchApp();
    } catch (failure) {
      setError(failureText(failure, "Relaunch failed."));
      setStatus("error");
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

  return useMemo(
    () => ({ version, status, update, progress, error, check, install, relaunch }),
    [version, status, update, progress, error, check, install, relaunch],
  );
}

export function UpdaterProvider({ children }: { children: ReactNode }) {
  const state = useUpdaterState();
  return <UpdaterContext.Provider value={state}>{children}</UpdaterContext.Provider>;
}

export function useUpdater(): UpdaterState {
  const state = useContext(UpdaterContext);
  if (!state) throw new Error("useUpdater must be used within an <UpdaterProvider>");
  return state;
}
