// Chooses the labels that narrow the notes list, and whether a note needs all of them or any.
// It holds no choice of its own: every change goes to the host at once and comes back as props.
import { Settings2 } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { buttonClass, joinClassNames } from "../../platform/ui/classes";
import { Dialog } from "../../platform/ui/Dialog";
import type { LabelMatchMode } from "./label-service";
import {
  EmptyLabels,
  LabelSearchField,
  ListSpinner,
  searchLabels,
  SelectableLabelRow,
  toggled,
} from "./label-parts";
import { useLabelList } from "./use-label-list";

export interface LabelFilterProps {
  selected: ReadonlySet<string>;
  mode: LabelMatchMode;
  onChange: (selected: Set<string>, mode: LabelMatchMode) => void;
  onClose: () => void;
  onManage: () => void;
}

const MODES: Array<{ mode: LabelMatchMode; name: string; caption: string }> = [
  { mode: "and", name: "All", caption: "Show notes that have every selected label" },
  { mode: "or", name: "Any", caption: "Show notes that have any of the selected labels" },
];

export function LabelFilter({ selected, mode, onChange, onClose, onManage }: LabelFilterProps) {
  const { t } = useTranslation();
  const { labels, loading } = useLabelList();
  const [search, setSearch] = useState("");
  const shown = searchLabels(labels, search);

  return (
    <Dialog title={t("Filter by labels")} onBackdrop={onClose} onClose={onClose} onEscape={onClose}>
      <div className="flex items-center justify-between">
        <span className="velka-label text-foreground-secondary">{t("Match")}</span>
        <button
          type="button"
          className={buttonClass({ variant: "ghost", size: "sm" })}
          disabled={selected.size === 0}
          onClick={() => onChange(new Set(), mode)}
        >
          {t("Clear")}
        </button>
      </div>
      <div className="mt-1 flex gap-2">
        {MODES.map((option) => (
          <button
            key={option.mode}
            type="button"
            aria-pressed={option.mode === mode}
            className={joinClassNames(
              "rounded-full border px-3 py-1 text-sm",
              option.mode === mode
                ? "border-foreground bg-foreground text-background"
                : "border-border text-foreground-secondary hover:bg-background-secondary",
            )}
            onClick={() => onChange(new Set(selected), option.mode)}
          >
            {t(option.name)}
          </button>
        ))}
      </div>
      <p className="mt-2 text-xs text-foreground-secondary">
        {t(MODES.find((option) => option.mode === mode)?.caption ?? MODES[0].caption)}
      </p>
      <div className="mt-3">
        <LabelSearchField value={search} onChange={setSearch} />
      </div>
      <div className="mt-3">
        {loading ? (
          <ListSpinner />
        ) : labels.length === 0 ? (
          <EmptyLabels title="No labels yet" hint="Create labels to start filtering your notes." />
        ) : shown.length === 0 ? (
          <EmptyLabels title="No matches" hint="Try a different search." />
        ) : (
          <ul className="flex flex-col">
            {shown.map((label) => (
              <SelectableLabelRow
                key={label.id}
                label={label}
                chosen={selected.has(label.id)}
                onToggle={() => onChange(toggled(selected, label.id), mode)}
              />
            ))}
          </ul>
        )}
      </div>
      <button
        type="button"
        className={buttonClass({ variant: "ghost", size: "sm", block: true }, "mt-3")}
        onClick={onManage}
      >
        <Settings2 size={16} aria-hidden="true" />
        {t("Manage labels")}
      </button>
    </Dialog>
  );
}
