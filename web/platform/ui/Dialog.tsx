// A centred modal panel over a dimmed window: title, optional close button, scrolling body, and its
// cancel and confirm buttons. It is a layer of the window, drawn at the document's root above every
// drawer. What a click beside it, Escape and the close button do is the caller's.
import { LoaderCircle, X } from "lucide-react";
import { useId, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { useTranslation } from "react-i18next";
import { buttonClass, joinClassNames } from "./classes";
import { useLayer } from "./use-layer";

export interface DialogProps {
  title: ReactNode;
  /** Drawn before the title. */
  icon?: ReactNode;
  children: ReactNode;
  /** A click beside the panel. */
  onBackdrop: () => void;
  /** Shows the close button in the title row. */
  onClose?: () => void;
  closeDisabled?: boolean;
  /** Escape while this dialog is the topmost layer. */
  onEscape?: () => void;
  className?: string;
}

export function Dialog({
  title,
  icon,
  children,
  onBackdrop,
  onClose,
  closeDisabled = false,
  onEscape,
  className,
}: DialogProps) {
  const { t } = useTranslation();
  const titleId = useId();
  const layer = useLayer({ onEscape });

  return createPortal(
    <div className="fixed inset-0 z-[100] flex items-center justify-center p-4">
      <div
        className="animate-fade-in absolute inset-0 bg-black/40"
        aria-hidden="true"
        data-testid="dialog-backdrop"
        onClick={onBackdrop}
      />
      <div
        ref={layer}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        className={joinClassNames(
          "animate-scale-in relative outline-none flex max-h-full w-full max-w-[28rem] flex-col rounded-2xl bg-card shadow-lg",
          className,
        )}
      >
        <div className="flex items-center gap-2 px-5 pt-5 pb-3">
          {icon}
          <h2 id={titleId} className="min-w-0 flex-1 font-sans text-base font-semibold">
            {title}
          </h2>
          {onClose && (
            <button
              type="button"
              aria-label={t("Close")}
              disabled={closeDisabled}
              className="rounded-lg p-1 text-foreground-secondary hover:bg-background-secondary disabled:opacity-45"
              onClick={onClose}
            >
              <X size={18} aria-hidden="true" />
            </button>
          )}
        </div>
        <div className="min-h-0 overflow-y-auto px-5 pb-5">{children}</div>
      </div>
    </div>,
    document.body,
  );
}

export interface DialogActionsProps {
  cancelLabel: ReactNode;
  confirmLabel: ReactNode;
  onCancel: () => void;
  onConfirm: () => void;
  /** A failure or a refusal, shown above the buttons. */
  message?: ReactNode;
  /** Shows the spinner on the confirm button and disables both. */
  busy?: boolean;
  confirmDisabled?: boolean;
}

/** The dialog's foot: its message line, a quiet cancel button and the confirm button, with a
 *  spinner while busy. */
export function DialogActions({
  cancelLabel,
  confirmLabel,
  onCancel,
  onConfirm,
  message,
  busy = false,
  confirmDisabled = false,
}: DialogActionsProps) {
  return (
    <>
      {message && (
        <p role="alert" className="mt-3 text-sm text-error">
          {message}
        </p>
      )}
      <div className="mt-5 flex justify-end gap-2">
        <button
          type="button"
          className={buttonClass({ variant: "ghost", size: "sm" })}
          disabled={busy}
          onClick={onCancel}
        >
          {cancelLabel}
        </button>
        <button
          type="button"
          className={buttonClass({ size: "sm" })}
          disabled={busy || confirmDisabled}
          onClick={onConfirm}
        >
          {busy && <LoaderCircle size={16} className="animate-spin" aria-hidden="true" />}
          {confirmLabel}
        </button>
      </div>
    </>
  );
}
