// The drawer in which a summary's title and text are edited: the markdown is loaded into a small
// rich-text editor and saved back as markdown.
import { LoaderCircle, Pencil, X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { buttonClass, fieldClass, iconButtonClass } from "../../platform/ui/classes";
import { DrawerHeader, SideDrawer } from "../../platform/ui/SideDrawer";
import type { NoteSummary } from "./note-records";
import { RichTextToolbar } from "./RichTextToolbar";
import { editorHtmlToMarkdown, markdownToEditorHtml } from "./summary-markdown";

export const RICH_EDITOR_STYLES = `
.rich-editor { min-height: 300px; outline: none; font-size: 0.9rem; line-height: 1.6; }
.rich-editor:focus { outline: none; }
.rich-editor h1, .rich-editor h2, .rich-editor h3 { line-height: 1.3; margin: 0.75rem 0 0.25rem; }
.rich-editor h1 { font-size: 1.25rem; font-weight: 700; }
.rich-editor h2 { font-size: 1.125rem; font-weight: 600; }
.rich-editor h3 { font-size: 1rem; font-weight: 600; }
.rich-editor p { margin: 0.25rem 0; }
.rich-editor li { margin: 0.125rem 0; }
.rich-editor ul, .rich-editor ol { padding-left: 1.5rem; }
.rich-editor ul { list-style: disc; }
.rich-editor ol { list-style: decimal; }
.rich-editor blockquote { border-left: 3px solid var(--color-foreground-tertiary); padding-left: 0.75rem; font-style: italic; opacity: 0.7; }
.rich-editor strong, .rich-editor b { font-weight: 600; }
.rich-editor code { font-family: ui-monospace, monospace; font-size: 13px; background: var(--color-background-tertiary); border-radius: 4px; padding: 0 4px; }
.rich-editor pre { font-family: ui-monospace, monospace; font-size: 13px; background: var(--color-background-tertiary); border-radius: 8px; padding: 8px 12px; white-space: pre-wrap; }
.rich-editor pre code { padding: 0; background: none; }
.rich-editor:empty::before { content: attr(data-placeholder); color: var(--color-foreground-tertiary); }
`;

export interface SummaryEditorDrawerProps {
  summary: NoteSummary;
  saving: boolean;
  /** Shown above the footer when the last save was refused. */
  error?: string | null;
  onSave: (title: string, markdown: string) => void;
  onClose: () => void;
}

export function SummaryEditorDrawer({
  summary,
  saving,
  error,
  onSave,
  onClose,
}: SummaryEditorDrawerProps) {
  const { t } = useTranslation();
  const [title, setTitle] = useState(summary.title ?? "");
  const editorRef = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (editorRef.current) editorRef.current.innerHTML = markdownToEditorHtml(summary.content);
  }, [summary.content]);

  const save = () => {
    if (editorRef.current) onSave(title, editorHtmlToMarkdown(editorRef.current));
  };

  return (
    <SideDrawer label={t("Edit Summary")} onBackdrop={onClose} onEscape={onClose}>
      <style>{RICH_EDITOR_STYLES}</style>
      <DrawerHeader>
        <Pencil size={18} className="text-foreground-secondary" aria-hidden="true" />
        <div className="min-w-0 flex-1">
          <h2 className="font-semibold">{t("Edit Summary")}</h2>
          <p className="truncate text-xs text-foreground-secondary">
            {summary.summary_templates?.name ?? t("Summary")}
          </p>
        </div>
        <button
          type="button"
          aria-label={t("Close")}
          className={iconButtonClass()}
          onClick={onClose}
        >
          <X size={18} aria-hidden="true" />
        </button>
      </DrawerHeader>
      <RichTextToolbar editorRef={editorRef} />
      <div className="flex flex-1 flex-col gap-3 overflow-y-auto p-4">
        <input
          autoFocus
          className={fieldClass}
          aria-label={t("Summary title")}
          placeholder={t("Summary title")}
          value={title}
          onChange={(event) => setTitle(event.target.value)}
        />
        <div
          ref={editorRef}
          role="textbox"
          aria-multiline="true"
          aria-label={t("Summary")}
          contentEditable
          suppressContentEditableWarning
          className="rich-editor"
          data-placeholder={t("Start writing...")}
        />
      </div>
      {error && (
        <p role="alert" className="px-4 pb-2 text-sm text-error">
          {error}
        </p>
      )}
      <footer className="flex justify-end gap-2 border-t border-border p-4">
        <button type="button" className={buttonClass({ variant: "ghost" })} onClick={onClose}>
          {t("Cancel")}
        </button>
        <button type="button" className={buttonClass()} disabled={saving} onClick={save}>
          {saving && <LoaderCircle size={16} className="animate-spin" aria-hidden="true" />}
          {t("Save")}
        </button>
      </footer>
    </SideDrawer>
  );
}
