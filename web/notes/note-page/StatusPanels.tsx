// The note page's empty states and the "Generate Notes" button that both tabs show.
import { FileAudio, LoaderCircle, Sparkles } from "lucide-react";
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { buttonClass } from "../../platform/ui/classes";

export function EmptyState({
  icon,
  title,
  detail,
  children,
}: {
  icon?: ReactNode;
  title: string;
  detail?: string;
  children?: ReactNode;
}) {
  return (
    <div className="flex flex-col items-center gap-2 px-6 py-12 text-center">
      <div className="text-foreground-tertiary">
        {icon ?? <FileAudio size={32} aria-hidden="true" />}
      </div>
      <p className="font-semibold">{title}</p>
      {detail && <p className="max-w-sm text-sm text-foreground-secondary">{detail}</p>}
      {children && <div className="mt-2">{children}</div>}
    </div>
  );
}

export function GenerateNotesButton({
  processing,
  onGenerate,
}: {
  processing: boolean;
  onGenerate: () => void;
}) {
  const { t } = useTranslation();
  return (
    <button type="button" className={buttonClass()} disabled={processing} onClick={onGenerate}>
      {processing ? (
        <LoaderCircle size={16} className="animate-spin" aria-hidden="true" />
      ) : (
        <Sparkles size={16} aria-hidden="true" />
      )}
      {t("Generate Notes")}
    </button>
  );
}
