// A button showing the interface language that opens a searchable dialog of the languages.
import { Check, ChevronDown, X } from "lucide-react";
import { useEffect, useId, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { useTranslation } from "react-i18next";
import {
  findLanguageOption,
  SYSTEM_LANGUAGE,
  type LanguageOption,
} from "../../platform/i18n/languages";
import { joinClassNames } from "../../platform/ui/classes";
import { IconButton } from "../../platform/ui/IconButton";
import { useLayer } from "../../platform/ui/use-layer";
import { searchLanguageOptions } from "./language-search";

export interface InterfaceLanguagePickerProps {
  value: string;
  onChange: (code: string) => void;
}

export function InterfaceLanguagePicker({ value, onChange }: InterfaceLanguagePickerProps) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState("");
  const searchField = useRef<HTMLInputElement>(null);
  const titleId = useId();
  const layer = useLayer({ open, onEscape: () => setOpen(false) });
  const current = findLanguageOption(value);
  const label = (option: LanguageOption) =>
    option.code === SYSTEM_LANGUAGE ? t("System (device)") : option.nativeLabel;

  useEffect(() => {
    if (!open) return;
    const frame = requestAnimationFrame(() => searchField.current?.focus());
    return () => cancelAnimationFrame(frame);
  }, [open]);

  const options = searchLanguageOptions(search);
  return (
    <>
      <button
        type="button"
        className="flex shrink-0 items-center gap-1 rounded-lg border border-border px-3 py-1.5 text-sm"
        onClick={() => {
          setSearch("");
          setOpen(true);
        }}
      >
        {label(current)}
        <ChevronDown size={14} aria-hidden="true" />
      </button>
      {open &&
        createPortal(
          <div className="fixed inset-0 z-[100] flex items-center justify-center p-4">
            <div
              className="absolute inset-0 bg-black/40 backdrop-blur-sm"
              aria-hidden="true"
              onClick={() => setOpen(false)}
            />
            <div
              ref={layer}
              role="dialog"
              aria-modal="true"
              aria-labelledby={titleId}
              tabIndex={-1}
              className="relative outline-none flex w-full max-w-sm flex-col gap-3 rounded-2xl bg-card p-4 shadow-lg"
            >
              <div className="flex items-center justify-between">
                <h2 id={titleId} className="font-heading text-lg">
                  {t("Choose your language")}
                </h2>
                <IconButton label={t("Cancel")} icon={X} size={18} onClick={() => setOpen(false)} />
              </div>
              <input
                ref={searchField}
                type="search"
                className="velka-input"
                placeholder={t("Search languages")}
                aria-label={t("Search languages")}
                value={search}
                onChange={(event) => setSearch(event.target.value)}
              />
              <ul className="flex h-[18rem] flex-col overflow-y-auto">
                {options.length === 0 && (
                  <li className="p-3 text-sm text-foreground-secondary">
                    {t("No languages found")}
                  </li>
                )}
                {options.map((option) => {
                  const selected = option.code === current.code;
                  return (
                    <li key={option.code}>
                      <button
                        type="button"
                        aria-current={selected || undefined}
                        className={joinClassNames(
                          "flex w-full items-center justify-between rounded-lg px-3 py-2 text-left text-sm",
                          selected
                            ? "bg-background-secondary font-medium"
                            : "hover:bg-background-secondary",
                        )}
                        onClick={() => {
                          onChange(option.code);
                          setOpen(false);
                        }}
                      >
                        {label(option)}
                        {selected && <Check size={16} aria-hidden="true" />}
                      </button>
                    </li>
                  );
                })}
              </ul>
            </div>
          </div>,
          document.body,
        )}
    </>
  );
}
