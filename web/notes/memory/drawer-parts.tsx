// Pieces the memory and entity details share: the error line, the source links and the
// destructive button.
import { FileText, Trash2 } from "lucide-react";
import type { ReactNode } from "react";
import { Link } from "react-router";
import type { MemoryCitation } from "./memory-types";

export const SECONDARY_BUTTON =
  "rounded-lg px-3 py-1.5 text-sm font-medium text-foreground-secondary hover:bg-background-secondary";
export const PRIMARY_BUTTON =
  "rounded-lg bg-foreground px-3 py-1.5 text-sm font-medium text-background disabled:opacity-40";

/** Which action an error text belongs to: it shows there and clears when that action runs again. */
export type ErrorSource = "load" | "reveal" | "save" | "rename";

export interface DrawerError {
  source: ErrorSource;
  text: string;
}

export function ErrorText({ error, source }: { error: DrawerError | null; source: ErrorSource }) {
  if (error?.source !== source) return null;
  return (
    <p role="alert" className="mt-2 text-sm text-error">
      {error.text}
    </p>
  );
}

const citationKey = (citation: MemoryCitation) =>
  `${citation.memory_item_id}:${citation.note_id}:${citation.transcript_char_start ?? 0}`;

export function SourceLinks({
  heading,
  citations,
  lines,
  emptyQuote,
  caption,
  onOpen,
}: {
  heading: string;
  citations: MemoryCitation[];
  /** How many lines of a quote are shown. */
  lines: 2 | 3;
  /** Shown for a citation without a quote. */
  emptyQuote: string;
  caption?: string;
  onOpen?: () => void;
}) {
  if (citations.length === 0) return null;
  return (
    <section className="flex flex-col gap-2">
      <h3 className="text-xs font-semibold tracking-wide text-foreground-secondary uppercase">
        {heading}
      </h3>
      {citations.map((citation) => (
        <Link
          key={citationKey(citation)}
          to={`/notes/${citation.note_id}`}
          onClick={onOpen}
          className="flex items-start gap-2 rounded-xl border border-border p-3 text-sm hover:bg-background-secondary"
        >
          <FileText
            size={16}
            className="mt-0.5 shrink-0 text-foreground-tertiary"
            aria-hidden="true"
          />
          <span className="min-w-0">
            <span className={lines === 3 ? "line-clamp-3" : "line-clamp-2"}>
              {citation.source_quote_redacted || emptyQuote}
            </span>
            {caption ? (
              <span className="mt-1 block text-xs text-foreground-tertiary">{caption}</span>
            ) : null}
          </span>
        </Link>
      ))}
    </section>
  );
}

export function DangerButton({
  children,
  disabled,
  onClick,
}: {
  children: ReactNode;
  disabled?: boolean;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      disabled={disabled}
      onClick={onClick}
      className="flex w-full items-center justify-center gap-2 rounded-xl bg-error-bg px-4 py-2.5 text-sm font-medium text-error disabled:opacity-50"
    >
      <Trash2 size={16} aria-hidden="true" />
      {children}
    </button>
  );
}

/** Runs `action` at most once, however often it is called. */
export function once(flag: { current: boolean }, action: () => void): void {
  if (flag.current) return;
  flag.current = true;
  action();
}
