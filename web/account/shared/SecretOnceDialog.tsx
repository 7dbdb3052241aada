// The one place a new secret's full text is shown: it can be copied ("Copied" for 1500 ms), and
// closing the dialog drops it. The caller names the texts.
import { Check, Copy } from "lucide-react";
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { buttonClass } from "../../platform/ui/classes";
import { Dialog } from "../../platform/ui/Dialog";
import { writeClipboardText } from "./clipboard";
import { useFlash } from "./use-flash";

const COPIED_MS = 1500;

export interface SecretOnceDialogProps {
  secret: string;
  title: ReactNode;
  icon?: ReactNode;
  text: ReactNode;
  /** The accessible name of the field that shows the secret. */
  fieldLabel: string;
  doneLabel: ReactNode;
  onDone: () => void;
}

export function SecretOnceDialog({
  secret,
  title,
  icon,
  text,
  fieldLabel,
  doneLabel,
  onDone,
}: SecretOnceDialogProps) {
  const { t } = useTranslation();
  const [copied, flashCopied] = useFlash(COPIED_MS);
  const copy = async () => {
    if (await writeClipboardText(secret)) flashCopied();
  };
  return (
    <Dialog title={title} icon={icon} onBackdrop={onDone}>
      <p className="text-sm text-foreground-secondary">{text}</p>
      <div className="mt-4 flex gap-2">
        <input
          readOnly
          aria-label={fieldLabel}
          className="velka-input min-w-0 flex-1 font-mono text-xs"
          value={secret}
          onFocus={(event) => event.currentTarget.select()}
        />
        <button
          type="button"
          className={buttonClass({ variant: "secondary", size: "sm" }, "shrink-0")}
          onClick={() => void copy()}
        >
          {copied ? <Check size={16} aria-hidden="true" /> : <Copy size={16} aria-hidden="true" />}
          {copied ? t("Copied") : t("Copy")}
        </button>
      </div>
      <div className="mt-5 flex justify-end">
        <button type="button" className={buttonClass({ size: "sm" })} onClick={onDone}>
          {doneLabel}
        </button>
      </div>
    </Dialog>
  );
}
