// Short confirmations and errors inside the main window: one toast at a time, at the top centre.
import { CircleCheck, Info, TriangleAlert, X } from "lucide-react";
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
import { joinClassNames } from "../ui/classes";

export type ToastStyle = "success" | "error" | "info";

export interface ToastActions {
  show: (text: string, style?: ToastStyle, durationMs?: number) => void;
  success: (text: string) => void;
  error: (text: string) => void;
  info: (text: string) => void;
}

interface Toast {
  id: number;
  text: string;
  style: ToastStyle;
  visible: boolean;
}

export const TOAST_EXIT_MS = 250;
const DEFAULT_DURATION_MS: Record<ToastStyle, number> = { success: 2400, error: 3200, info: 2400 };

const ignore = () => undefined;
const ToastContext = createContext<ToastActions>({
  show: ignore,
  success: ignore,
  error: ignore,
  info: ignore,
});

const ICONS: Record<ToastStyle, ReactNode> = {
  success: <CircleCheck size={18} className="shrink-0 text-green-600" aria-hidden="true" />,
  error: <TriangleAlert size={18} className="shrink-0 text-red-600" aria-hidden="true" />,
  info: <Info size={18} className="shrink-0 text-foreground" aria-hidden="true" />,
};

export function ToastProvider({ children }: { children: ReactNode }) {
  const [toast, setToast] = useState<Toast | null>(null);
  const latestId = useRef(0);
  const hideTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const removeTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const frame = useRef<number>(undefined);

  const cancelPending = useCallback(() => {
    clearTimeout(hideTimer.current);
    clearTimeout(removeTimer.current);
    if (frame.current !== undefined) cancelAnimationFrame(frame.current);
  }, []);

  const hide = useCallback(() => {
    clearTimeout(hideTimer.current);
    setToast((current) => current && { ...current, visible: false });
    removeTimer.current = setTimeout(() => setToast(null), TOAST_EXIT_MS);
  }, []);

  const show = useCallback(
    (text: string, style: ToastStyle = "success", durationMs?: number) => {
      cancelPending();
      const id = ++latestId.current;
      // A toast that replaces a fully visible one stays in place; otherwise it enters.
      setToast((previous) => ({ id, text, style, visible: previous?.visible ?? false }));
      frame.current = requestAnimationFrame(() =>
        setToast((current) => (current?.id === id ? { ...current, visible: true } : current)),
      );
      hideTimer.current = setTimeout(() => {
        if (latestId.current === id) hide();
      }, durationMs ?? DEFAULT_DURATION_MS[style]);
    },
    [cancelPending, hide],
  );

  useEffect(() => cancelPending, [cancelPending]);

  const actions = useMemo<ToastActions>(
    () => ({
      show,
      success: (text) => show(text, "success"),
      error: (text) => show(text, "error"),
      info: (text) => show(text, "info"),
    }),
    [show],
  );

  return (
    <ToastContext.Provider value={actions}>
      {children}
      {toast && (
        <div className="pointer-events-none fixed inset-x-0 top-3 z-[1000] flex justify-center px-3">
          <div
            role="status"
            onClick={hide}
            className={joinClassNames(
              "pointer-events-auto flex w-full max-w-md cursor-pointer items-center gap-3 rounded-xl border border-border bg-card px-4 py-3 text-sm text-foreground shadow-lg transition-[opacity,translate] duration-200",
              toast.visible ? "translate-y-0 opacity-100" : "-translate-y-3 opacity-0",
            )}
            data-visible={toast.visible}
          >
            {ICONS[toast.style]}
            <span className="line-clamp-2 min-w-0 flex-1">{toast.text}</span>
            <X size={16} className="shrink-0 text-foreground-tertiary" aria-hidden="true" />
          </div>
        </div>
      )}
    </ToastContext.Provider>
  );
}

/** The toast actions; outside a provider they do nothing. */
export function useToast(): ToastActions {
  return useContext(ToastContext);
}
