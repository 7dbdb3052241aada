// What the label dialogs draw alike: a label's tinted circle with its tag, its row content, the
// colour swatches, the search field, the empty-list message and the list's spinner.
import { Check, Circle, CircleCheck, LoaderCircle, Search, Tag } from "lucide-react";
import { useTranslation } from "react-i18next";
import { joinClassNames } from "../../platform/ui/classes";
import type { Label } from "./label-service";
import {
  LABEL_COLOR_NAMES,
  LABEL_COLORS,
  labelColorVar,
  labelTint,
  normalizeLabelColor,
  type LabelColor,
} from "./palette";

/** The circle tinted at 16 % holding a tag in the label's colour. */
export function LabelIcon({ color }: { color: string }) {
  const key = normalizeLabelColor(color);
  return (
    <span
      aria-hidden="true"
      className="flex h-8 w-8 shrink-0 items-center justify-center rounded-full"
      style={{ background: labelTint(key, 16), color: labelColorVar(key) }}
    >
      <Tag size={15} />
    </span>
  );
}

/** A label's circle and its name, cut with an ellipsis when too long. */
function LabelRowContent({ label }: { label: Pick<Label, "name" | "color"> }) {
  return (
    <>
      <LabelIcon color={label.color} />
      <span className="min-w-0 flex-1 truncate text-sm">{label.name}</span>
    </>
  );
}

/** A label row that toggles the label in or out of a choice; a chosen one is checked. */
export function SelectableLabelRow({
  label,
  chosen,
  onToggle,
}: {
  label: Label;
  chosen: boolean;
  onToggle: () => void;
}) {
  return (
    <li>
      <button
        type="button"
        aria-pressed={chosen}
        className="flex w-full items-center gap-3 rounded-lg px-2 py-1.5 text-left hover:bg-background-secondary"
        onClick={onToggle}
      >
        <LabelRowContent label={label} />
        {chosen ? (
          <CircleCheck
            size={18}
            aria-hidden="true"
            className="shrink-0 fill-foreground text-card"
          />
        ) : (
          <Circle size={18} aria-hidden="true" className="shrink-0 text-border" />
        )}
      </button>
    </li>
  );
}

/** The set with `id` added, or taken out when it was in. */
export function toggled(selection: ReadonlySet<string>, id: string): Set<string> {
  const next = new Set(selection);
  if (!next.delete(id)) next.add(id);
  return next;
}

/** A small dot in the colour. */
export const ColorDot = ({ color }: { color: LabelColor }) => (
  <span
    aria-hidden="true"
    className="inline-block h-2.5 w-2.5 shrink-0 rounded-full"
    style={{ background: labelColorVar(color) }}
  />
);

/** The eight colours in palette order; the chosen one is larger, ringed and checked. */
export function ColorSwatches({
  value,
  onChange,
}: {
  value: LabelColor;
  onChange: (color: LabelColor) => void;
}) {
  const { t } = useTranslation();
  return (
    <div className="grid grid-cols-8 gap-1.5">
      {LABEL_COLORS.map((color) => {
        const chosen = color === value;
        return (
          <button
            key={color}
            type="button"
            aria-label={t(LABEL_COLOR_NAMES[color])}
            aria-pressed={chosen}
            className={joinClassNames(
              "flex items-center justify-center justify-self-center rounded-full text-white transition-transform",
              chosen ? "h-7 w-7 ring-2 ring-foreground ring-offset-2 ring-offset-card" : "h-6 w-6",
            )}
            style={{ background: labelColorVar(color) }}
            onClick={() => onChange(color)}
          >
            {chosen && <Check size={14} aria-hidden="true" />}
          </button>
        );
      })}
    </div>
  );
}

export function LabelSearchField({
  value,
  onChange,
}: {
  value: string;
  onChange: (text: string) => void;
}) {
  const { t } = useTranslation();
  return (
    <div className="relative">
      <Search
        size={15}
        aria-hidden="true"
        className="pointer-events-none absolute top-1/2 left-3 -translate-y-1/2 text-foreground-tertiary"
      />
      <input
        type="search"
        className="velka-input pl-9"
        aria-label={t("Search labels")}
        placeholder={t("Search labels")}
        value={value}
        onChange={(event) => onChange(event.target.value)}
      />
    </div>
  );
}

/** The labels whose name contains the trimmed search text, ignoring letter case. */
export function searchLabels<T extends Pick<Label, "name">>(labels: T[], search: string): T[] {
  const needle = search.trim().toLowerCase();
  if (needle === "") return labels;
  return labels.filter((label) => label.name.toLowerCase().includes(needle));
}

export function EmptyLabels({ title, hint }: { title: string; hint: string }) {
  const { t } = useTranslation();
  return (
    <div className="px-2 py-6 text-center">
      <p className="text-sm font-medium">{t(title)}</p>
      <p className="mt-1 text-xs text-foreground-secondary">{t(hint)}</p>
    </div>
  );
}

export function ListSpinner() {
  return (
    <div className="flex justify-center py-6" role="status" aria-label="Loading">
      <LoaderCircle size={20} className="animate-spin text-foreground-secondary" />
    </div>
  );
}
