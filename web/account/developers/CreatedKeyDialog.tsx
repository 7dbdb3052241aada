// The one place a new key's full text is shown: it can be copied, and closing drops it.
import { Check, Copy, TriangleAlert } from "lucide-react";
import { useTranslation } from "react-i18next";
import { buttonClass } from "../../platform/ui/classes";
import { Dialog } from "../../platform/ui/Dialog";
import { writeClipboardText } from "../shared/clipboard";
import { useFlash } from "../shared/use-flash";

const COPIED_MS = 1500;

export function CreatedKeyDialog({ fullKey, onDone }: { fullKey: string; onDone: () => void }) {
  const { t } = useTranslation();
  const [copied, flashCopied] = useFlash(COPIED_MS);
  const copy = async () => {
    if (await writeClipboardText(fullKey)) flashCopied();
  };
  return (
    <Dialog
      title={t("Save this key now")}
      icon={<TriangleAlert size={18} className="text-warning" aria-hidden="true" />}
      onBackdrop={onDone}
    >
      <p className="text-sm text-foreground-secondary">
        {t(
          "This is the only time you'll see the full key. If you lose it, revoke it and create a new one.",
        )}
      </p>
      <div className="mt-4 flex gap-2">
        <input
          readOnly
          aria-label={t("API key")}
          className="velka-input min-w-0 flex-1 font-mono text-xs"
          value={fullKey}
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
          {t("I've saved it")}
        </button>
      </div>
    </Dialog>
  );
}
