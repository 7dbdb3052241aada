import { TriangleAlert, X } from "lucide-react";
import { useEffect, useId, useRef, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { useTranslation } from "react-i18next";
import { joinClassNames } from "./classes";
import { useLayer } from "./use-layer";

export type ConfirmVariant = "danger" | "default";

export interface ConfirmDialogProps {
  open: boolean;
  title: ReactNode;
  message?: ReactNode;
  confirmLabel?: ReactNode;
  cancelLabel?: ReactNode;
  variant?: ConfirmVariant;
  onConfirm: () => void;
  onCancel: () => void;
}

/** Guards a destructive action. It never closes itself: the caller clears `open`. While open it
 *  is a layer of the window, drawn at the document's root: Escape on top of it cancels. */
export function ConfirmDialog({ open, ...props }: ConfirmDialogProps) {
  return open ? <OpenConfirmDialog {...props} /> : null;
}

function OpenConfirmDialog({
  title,
  message,
  confirmLabel,
  cancelLabel,
  variant = "danger",
  onConfirm,
  onCancel,
}: Omit<ConfirmDialogProps, "open">) {
  const { t } = useTranslation();
  const confirmRef = useRef<HTMLButtonElement>(null);
  const titleId = useId();
  const messageId = useId();
  const layer = useLayer({ onEscape: onCancel });

  useEffect(() => {
    confirmRef.current?.focus();
  }, []);

  const danger = variant === "danger";
  return createPortal(
    <div className="fixed inset-0 z-[100] flex items-center justify-center">
      <div
        className="animate-fade-in absolute inset-0 bg-black/40"
        aria-hidden="true"
        data-testid="confirm-dialog-backdrop"
        onClick={onCancel}
      />
      <div
        ref={layer}
        role="alertdialog"
        aria-modal="true"
        aria-labelledby={titleId}
        aria-describedby={message ? messageId : undefined}
        tabIndex={-1}
        className="animate-scale-in relative outline-none mx-4 w-full max-w-[24rem] rounded-2xl bg-card shadow-lg"
      >
        <div className="flex items-start gap-3 p-5">
          {danger ? (
            <div className="flex h-10 w-10 shrink-0 items-center justify-center rounded-full bg-error-bg">
              <TriangleAlert className="text-error" size={20} aria-hidden="true" />
            </div>
          ) : null}
          <div className="min-w-0 flex-1">
            <h2 id={titleId} className="font-sans text-base font-semibold text-foreground">
              {title}
            </h2>
            {message ? (
              <p id={messageId} className="mt-1 text-sm text-foreground-secondary">
                {message}
              </p>
            ) : null}
          </div>
          <button
            type="button"
            aria-label={t("Close")}
            className="rounded-lg p-1 text-foreground-secondary hover:bg-background-secondary"
            onClick={onCancel}
          >
            <X size={18} aria-hidden="true" />
          </button>
        </div>
        <div className="flex justify-end gap-2 px-5 pb-5">
          <button
            type="button"
            className="rounded-lg px-4 py-2 text-sm font-medium text-foreground-secondary hover:bg-background-secondary"
            onClick={onCancel}
          >
            {cancelLabel ?? t("Cancel")}
          </button>
          <button
            ref={confirmRef}
            type="button"
            className={joinClassNames(
              "rounded-lg px-4 py-2 text-sm font-medium",
              danger ? "bg-error text-white" : "bg-foreground text-background",
            )}
            onClick={onConfirm}
          >
            {confirmLabel ?? t("Confirm")}
          </button>
        </div>
      </div>
    </div>,
    document.body,
  );
}
