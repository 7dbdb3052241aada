// The interface language control: a button with the current choice that opens a searchable list
// of the languages in a modal dialog. It only shows and reports a choice.
import { Check, ChevronDown, Search, X } from "lucide-react";
import { useEffect, useEffectEvent, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { useTranslation } from "react-i18next";
import {
  findLanguageOption,
  LANGUAGE_OPTIONS,
  SYSTEM_LANGUAGE,
  type LanguageOption,
} from "../../platform/i18n/languages";
import { joinClassNames } from "../../platform/ui/classes";

export interface InterfaceLanguagePickerProps {
  value: string;
  onChange: (code: string) => void;
}

/** The options whose native label or code holds the search text, ignoring case; all for a blank
 *  search. */
export function searchLanguages(search: string): LanguageOption[] {
  const needle = search.trim().toLowerCase();
  if (!needle) return [...LANGUAGE_OPTIONS];
  return LANGUAGE_OPTIONS.filter(
    (option) =>
      option.nativeLabel.toLowerCase().includes(needle) ||
      option.code.toLowerCase().includes(needle),
  );
}

export function InterfaceLanguagePicker({ value, onChange }: InterfaceLanguagePickerProps) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState("");
  const searchField = useRef<HTMLInputElement>(null);
  const current = findLanguageOption(value);
  const labelOf = (option: LanguageOption) =>
    option.code === SYSTEM_LANGUAGE ? t("System (device)") : option.nativeLabel;

  const escape = useEffectEvent((event: KeyboardEvent) => {
    if (event.key === "Escape") setOpen(false);
  });
  useEffect(() => {
    if (!open) return;
    const frame = requestAnimationFrame(() => searchField.current?.focus());
    const onKeyDown = (event: KeyboardEvent) => escape(event);
    window.addEventListener("keydown", onKeyDown);
    return () => {
      cancelAnimationFrame(frame);
      window.removeEventListener("keydown", onKeyDown);
    };
  }, [open]);

  const options = searchLanguages(search);
  return (
    <>
      <button
        type="button"
        aria-haspopup="dialog"
        className="flex items-center gap-1 rounded-lg border border-border px-3 py-1.5 text-sm hover:bg-background-secondary"
        onClick={() => {
          setSearch("");
          setOpen(true);
        }}
      >
        {labelOf(current)}
        <ChevronDown size={14} aria-hidden="true" />
      </button>
      {open &&
        createPortal(
          <div className="fixed inset-0 z-[110] flex items-center justify-center p-4">
            <div
              className="animate-fade-in absolute inset-0 bg-black/40 backdrop-blur-sm"
              aria-hidden="true"
              data-testid="language-picker-backdrop"
              onClick={() => setOpen(false)}
            />
            <div
              role="dialog"
              aria-modal="true"
              aria-label={t("Choose your language")}
              className="animate-scale-in relative flex w-full max-w-[22rem] flex-col rounded-2xl bg-card p-4 shadow-lg"
            >
              <div className="flex items-center justify-between">
                <h2 className="text-base font-semibold">{t("Choose your language")}</h2>
                <button
                  type="button"
                  aria-label={t("Cancel")}
                  className="rounded-lg p-1 text-foreground-secondary hover:bg-background-secondary"
                  onClick={() => setOpen(false)}
                >
                  <X size={18} aria-hidden="true" />
                </button>
              </div>
              <label className="mt-3 flex items-center gap-2 rounded-lg border border-border px-3 py-2">
                <Search size={16} className="text-foreground-secondary" aria-hidden="true" />
                <input
                  ref={searchField}
                  type="search"
                  className="min-w-0 flex-1 bg-transparent text-sm outline-none"
                  placeholder={t("Search languages")}
                  value={search}
                  onChange={(event) => setSearch(event.target.value)}
                />
              </label>
              <div className="mt-2 max-h-72 overflow-y-auto">
                {options.length === 0 ? (
                  <p className="py-4 text-center text-sm text-foreground-secondary">
                    {t("No languages found")}
                  </p>
                ) : (
                  options.map((option) => {
                    const chosen = option.code === current.code;
                    return (
                      <button
                        key={option.code}
                        type="button"
                        aria-current={chosen || undefined}
                        className={joinClassNames(
                          "flex w-full items-center justify-between rounded-lg px-3 py-2 text-left text-sm",
                          chosen
                            ? "bg-background-secondary font-medium"
                            : "hover:bg-background-secondary",
                        )}
                        onClick={() => {
                          onChange(option.code);
                          setOpen(false);
                        }}
                      >
                        {labelOf(option)}
                        {chosen && <Check size={16} aria-hidden="true" />}
                      </button>
                    );
                  })
                )}
              </div>
            </div>
          </div>,
          document.body,
        )}
    </>
  );
}
