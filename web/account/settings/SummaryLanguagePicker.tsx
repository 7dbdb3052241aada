// A drop-down of the output languages of summaries, note titles and tasks. Labels and hints are
// shown as written, in every interface language.
import { Check, ChevronDown, Languages } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { joinClassNames } from "../../platform/ui/classes";
import { useLayer } from "../../platform/ui/use-layer";
import { findSummaryLanguage, SUMMARY_LANGUAGES } from "./summary-languages";

export interface SummaryLanguagePickerProps {
  value: string;
  onChange: (code: string) => void;
  disabled?: boolean;
  /** A smaller pill whose list opens upwards. */
  compact?: boolean;
  className?: string;
}

export function SummaryLanguagePicker({
  value,
  onChange,
  disabled = false,
  compact = false,
  className,
}: SummaryLanguagePickerProps) {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const list = useLayer<HTMLUListElement>({ open, onEscape: () => setOpen(false) });
  const current = findSummaryLanguage(value);

  useEffect(() => {
    if (!open) return;
    const onPointerDown = (event: MouseEvent) => {
      if (!root.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("mousedown", onPointerDown);
    return () => document.removeEventListener("mousedown", onPointerDown);
  }, [open]);

  return (
    <div ref={root} className={joinClassNames("relative shrink-0", className)}>
      <button
        type="button"
        disabled={disabled}
        aria-haspopup="listbox"
        aria-expanded={open}
        className={joinClassNames(
          "flex max-w-[12rem] items-center gap-1.5 rounded-lg border border-border disabled:opacity-50",
          compact ? "px-2 py-0.5 text-xs" : "px-3 py-1.5 text-sm",
        )}
        onClick={() => setOpen((shown) => !shown)}
      >
        <Languages size={14} aria-hidden="true" className="shrink-0" />
        <span className="truncate">{current.label}</span>
        <ChevronDown size={14} aria-hidden="true" className="shrink-0" />
      </button>
      {open && (
        <ul
          ref={list}
          role="listbox"
          tabIndex={-1}
          className={joinClassNames(
            "absolute right-0 outline-none z-50 max-h-[400px] min-w-[260px] overflow-y-auto rounded-xl border border-border bg-card p-1 shadow-lg",
            compact ? "bottom-full mb-1" : "top-full mt-1",
          )}
        >
          {SUMMARY_LANGUAGES.map((option) => {
            const selected = option.code === current.code;
            return (
              <li key={option.code} role="option" aria-selected={selected}>
                <button
                  type="button"
                  className="flex w-full items-center justify-between gap-2 rounded-lg px-3 py-2 text-left hover:bg-background-secondary"
                  onClick={() => {
                    onChange(option.code);
                    setOpen(false);
                  }}
                >
                  <span className="flex flex-col">
                    <span className="text-sm">{option.label}</span>
                    {option.hint && (
                      <span className="text-xs text-foreground-secondary">{option.hint}</span>
                    )}
                  </span>
                  {selected && <Check size={16} aria-hidden="true" className="shrink-0" />}
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}
