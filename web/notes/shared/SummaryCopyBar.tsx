// The shared note page's two copy buttons for the shown summary: its markdown as plain text, and
// formatted (portable HTML beside the markdown). A copy that went through marks its button
// "Copied" for a moment.
import { Check, Copy, FileText } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { COPIED_MARK_MS } from "../chat/copy-answer";
import { copyHtmlAndText, copyText } from "./clipboard";
import { summaryCopies } from "./shared-model";

type CopyKind = "markdown" | "rich";

const BUTTONS: ReadonlyArray<{ kind: CopyKind; label: string; tooltip: string }> = [
  { kind: "markdown", label: "Markdown", tooltip: "Copy as Markdown" },
  { kind: "rich", label: "Rich Text", tooltip: "Copy as Rich Text (for Docs, Word, Mail, …)" },
];

export function SummaryCopyBar({ markdown, title }: { markdown: string; title: string | null }) {
  const { t } = useTranslation();
  const [copied, setCopied] = useState<CopyKind | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  const copy = async (kind: CopyKind) => {
    const { plain, html } = summaryCopies(markdown, title);
    const done = kind === "markdown" ? await copyText(plain) : await copyHtmlAndText(html, plain);
    if (!done) return;
    // A later copy replaces the mark and its timer.
    setCopied(kind);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(null), COPIED_MARK_MS);
  };

  return (
    <div className="flex gap-2" data-testid="summary-copy-bar">
      {BUTTONS.map(({ kind, label, tooltip }) => {
        const isCopied = copied === kind;
        const Icon = isCopied ? Check : kind === "markdown" ? FileText : Copy;
        return (
          <button
            key={kind}
            type="button"
            title={t(tooltip)}
            aria-label={t(tooltip)}
            className="flex items-center gap-1.5 rounded-md border border-border px-2.5 py-1 text-xs text-foreground-secondary hover:bg-background-secondary"
            onClick={() => void copy(kind)}
          >
            <Icon size={14} aria-hidden="true" />
            {isCopied ? t("Copied") : t(label)}
          </button>
        );
      })}
    </div>
  );
}
