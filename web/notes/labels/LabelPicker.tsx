// Chooses the labels of one note or of a selection of notes, and creates a label on the spot.
// The confirm button stays disabled until the choice differs from the one it opened with.
import { LoaderCircle, Plus, X } from "lucide-react";
import { useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { buttonClass } from "../../platform/ui/classes";
import { Dialog, DialogActions } from "../../platform/ui/Dialog";
import { IconButton } from "../../platform/ui/IconButton";
import { labelSaveMessage, labelService, type Label } from "./label-service";
import {
  ColorDot,
  ColorSwatches,
  EmptyLabels,
  LabelSearchField,
  ListSpinner,
  searchLabels,
  SelectableLabelRow,
  toggled,
} from "./label-parts";
import { DEFAULT_LABEL_COLOR, type LabelColor } from "./palette";
import { useLabelList } from "./use-label-list";

export interface LabelPickerProps {
  initialSelection: ReadonlySet<string>;
  /** Translated by the host; "Labels" by default. */
  title?: ReactNode;
  /** Translated by the host; "Done" by default. */
  confirmLabel?: ReactNode;
  onConfirm: (selection: Set<string>) => Promise<void>;
  onClose: () => void;
}

const sameSet = (a: ReadonlySet<string>, b: ReadonlySet<string>) =>
  a.size === b.size && [...a].every((id) => b.has(id));

/** The form under the list that creates a label. */
function NewLabelForm({
  initialName,
  color,
  onColor,
  onCreated,
  onCancel,
}: {
  initialName: string;
  color: LabelColor;
  onColor: (color: LabelColor) => void;
  onCreated: (label: Label) => void;
  onCancel: () => void;
}) {
  const { t } = useTranslation();
  const [name, setName] = useState(initialName);
  const [error, setError] = useState<string | null>(null);
  const [creating, setCreating] = useState(false);
  const blank = name.trim() === "";

  const create = async () => {
    if (blank || creating) return;
    setCreating(true);
    try {
      onCreated(await labelService.create(name.trim(), color));
    } catch (failure) {
      setError(labelSaveMessage(failure, "Couldn't create label"));
    } finally {
      setCreating(false);
    }
  };

  return (
    <div className="mt-2 flex flex-col gap-3 rounded-xl border border-border p-3">
      <div className="flex items-center gap-2">
        <ColorDot color={color} />
        <input
          className="velka-input"
          autoFocus
          aria-label={t("Label name")}
          placeholder={t("Label name")}
          value={name}
          onChange={(event) => {
            setName(event.target.value);
            setError(null);
          }}
          onKeyDown={(event) => {
            if (event.key === "Enter") {
              event.preventDefault();
              void create();
            }
          }}
        />
        <IconButton label={t("Cancel new label")} icon={X} onClick={onCancel} />
      </div>
      <ColorSwatches value={color} onChange={onColor} />
      {error && (
        <p role="alert" className="text-sm text-error">
          {t(error)}
        </p>
      )}
      <button
        type="button"
        className={buttonClass({ size: "sm" }, "self-end")}
        disabled={blank || creating}
        onClick={() => void create()}
      >
        {creating && <LoaderCircle size={14} className="animate-spin" aria-hidden="true" />}
        {t("Create")}
      </button>
    </div>
  );
}

export function LabelPicker({
  initialSelection,
  title,
  confirmLabel,
  onConfirm,
  onClose,
}: LabelPickerProps) {
  const { t } = useTranslation();
  const { labels, setLabels, loading } = useLabelList();
  const [selection, setSelection] = useState(() => new Set(initialSelection));
  const [search, setSearch] = useState("");
  const [form, setForm] = useState<{ name: string } | null>(null);
  const [color, setColor] = useState<LabelColor>(DEFAULT_LABEL_COLOR);
  const [saving, setSaving] = useState(false);
  const shown = searchLabels(labels, search);

  const confirm = async () => {
    setSaving(true);
    try {
      await onConfirm(new Set(selection));
      onClose();
    } catch {
      // The dialog stays open with the choice kept.
    } finally {
      setSaving(false);
    }
  };

  const created = (label: Label) => {
    setLabels((current) => [...current, label]);
    setSelection((current) => new Set(current).add(label.id));
    setForm(null);
  };

  return (
    <Dialog title={title ?? t("Labels")} onBackdrop={onClose} onClose={onClose} onEscape={onClose}>
      <LabelSearchField value={search} onChange={setSearch} />
      <div className="mt-3">
        {loading ? (
          <ListSpinner />
        ) : shown.length > 0 ? (
          <ul className="flex flex-col">
            {shown.map((label) => (
              <SelectableLabelRow
                key={label.id}
                label={label}
                chosen={selection.has(label.id)}
                onToggle={() => setSelection((current) => toggled(current, label.id))}
              />
            ))}
          </ul>
        ) : form === null ? (
          search.trim() !== "" ? (
            <EmptyLabels title="No matches" hint="Try a different search, or create a new label." />
          ) : (
            <EmptyLabels title="No labels yet" hint="Create your first label below." />
          )
        ) : null}
      </div>
      {form ? (
        <NewLabelForm
          initialName={form.name}
          color={color}
          onColor={setColor}
          onCreated={created}
          onCancel={() => setForm(null)}
        />
      ) : (
        <button
          type="button"
          className={buttonClass({ variant: "ghost", size: "sm" }, "mt-2")}
          onClick={() => setForm({ name: search })}
        >
          <Plus size={16} aria-hidden="true" />
          {t("New label")}
        </button>
      )}
      <DialogActions
        cancelLabel={t("Cancel")}
        confirmLabel={confirmLabel ?? t("Done")}
        busy={saving}
        confirmDisabled={sameSet(selection, initialSelection)}
        onCancel={onClose}
        onConfirm={() => void confirm()}
      />
    </Dialog>
  );
}
