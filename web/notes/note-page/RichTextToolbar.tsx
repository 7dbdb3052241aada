// The summary editor's toolbar: heading cycle, bold, italic, lists, quote toggle, undo and redo,
// each through the web view's editing commands on the current selection.
import {
  Bold,
  Heading,
  Italic,
  List,
  ListOrdered,
  Quote,
  Redo2,
  Undo2,
  type LucideIcon,
} from "lucide-react";
import type { RefObject } from "react";
import { useTranslation } from "react-i18next";

const BLOCK_TAGS = new Set(["P", "H1", "H2", "H3", "DIV"]);
const NEXT_HEADING: Readonly<Record<string, string>> = { H1: "h2", H2: "h3", H3: "p" };

/** The element holding the selection's anchor, or null without a selection range. */
function anchorElement(): Element | null {
  const selection = window.getSelection();
  if (!selection || selection.rangeCount === 0) return null;
  const node = selection.anchorNode;
  return node instanceof Element ? node : (node?.parentElement ?? null);
}

/** The nearest block of the anchor below the editor; "DIV" stands for the editor itself. */
function anchorBlockTag(editor: HTMLElement, from: Element): string {
  for (
    let element: Element | null = from;
    element && element !== editor;
    element = element.parentElement
  ) {
    if (BLOCK_TAGS.has(element.tagName)) return element.tagName;
  }
  return "DIV";
}

function inQuote(editor: HTMLElement, from: Element): boolean {
  const quote = from.closest("blockquote");
  return quote !== null && editor.contains(quote);
}

/** Runs an editing command with the editor focused. */
function run(editor: HTMLElement, command: string, value?: string) {
  editor.focus();
  document.execCommand(command, false, value);
}

/** Paragraph, h1, h2, h3 and back to paragraph, for the block of the selection. */
function formatHeading(editor: HTMLElement) {
  const anchor = anchorElement();
  if (anchor) run(editor, "formatBlock", NEXT_HEADING[anchorBlockTag(editor, anchor)] ?? "h1");
}

/** A quote back to a paragraph, anything else into a quote. */
function toggleQuote(editor: HTMLElement) {
  const anchor = anchorElement();
  if (anchor) run(editor, "formatBlock", inQuote(editor, anchor) ? "p" : "blockquote");
}

/** The toolbar's commands by tooltip, each run on the editor. */
const COMMANDS: ReadonlyArray<ReadonlyArray<[string, LucideIcon, (editor: HTMLElement) => void]>> =
  [
    [
      ["Heading", Heading, formatHeading],
      ["Bold", Bold, (editor) => run(editor, "bold")],
      ["Italic", Italic, (editor) => run(editor, "italic")],
    ],
    [
      ["Bullet List", List, (editor) => run(editor, "insertUnorderedList")],
      ["Numbered List", ListOrdered, (editor) => run(editor, "insertOrderedList")],
      ["Blockquote", Quote, toggleQuote],
    ],
    [
      ["Undo", Undo2, (editor) => run(editor, "undo")],
      ["Redo", Redo2, (editor) => run(editor, "redo")],
    ],
  ];

export function RichTextToolbar({ editorRef }: { editorRef: RefObject<HTMLDivElement | null> }) {
  const { t } = useTranslation();
  return (
    <div role="toolbar" className="flex items-center gap-0.5 border-b border-border px-3 py-1.5">
      {COMMANDS.map((group, index) => (
        <div key={index} className="flex items-center gap-0.5">
          {index > 0 && <span className="mx-1 h-5 w-px bg-border" aria-hidden="true" />}
          {group.map(([name, Icon, action]) => (
            <button
              key={name}
              type="button"
              title={t(name)}
              aria-label={t(name)}
              className="rounded-md p-1.5 text-foreground-secondary hover:bg-background-secondary hover:text-foreground"
              onMouseDown={(event) => event.preventDefault()}
              onClick={() => {
                if (editorRef.current) action(editorRef.current);
              }}
            >
              <Icon size={16} aria-hidden="true" />
            </button>
          ))}
        </div>
      ))}
    </div>
  );
}
