// The note's labels: a tinted pill per label with its remove button, and the picker that chooses
// them. Reads fail silently; a failed removal reads the labels again.
import { Plus, Tag, X } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { LabelPicker } from "../labels/LabelPicker";
import { labelService, type Label } from "../labels/label-service";
import { labelColorVar, labelTint, normalizeLabelColor } from "../labels/palette";

/** The labels the note carries, in the user's order; null when a read failed. */
async function readNoteLabels(noteId: string): Promise<Label[] | null> {
  try {
    const ids = await labelService.currentLabelIds(noteId);
    if (ids.size === 0) return [];
    return (await labelService.list()).filter((label) => ids.has(label.id));
  } catch {
    return null;
  }
}

const pillClass = "inline-flex items-center gap-1 rounded-full px-2.5 py-1 text-xs font-medium";

export function LabelsRow({ noteId }: { noteId: string }) {
  const { t } = useTranslation();
  const [labels, setLabels] = useState<Label[]>([]);
  const [picking, setPicking] = useState(false);
  const [shownNoteId, setShownNoteId] = useState(noteId);
  if (shownNoteId !== noteId) {
    setShownNoteId(noteId);
    setLabels([]);
  }

  const reload = useCallback(
    () =>
      readNoteLabels(noteId).then((read) => {
        if (read) setLabels(read);
      }),
    [noteId],
  );

  useEffect(() => {
    void reload();
  }, [reload]);

  const remove = async (label: Label) => {
    setLabels((list) => list.filter((held) => held.id !== label.id));
    try {
      await labelService.removeLabelFromNote(noteId, label.id);
    } catch {
      await reload();
    }
  };

  return (
    <div className="flex flex-wrap items-center gap-1.5 px-4 py-1.5" data-testid="labels-row">
      {labels.length === 0 ? (
        <button
          type="button"
          className={`${pillClass} border border-dashed border-border text-foreground-secondary`}
          onClick={() => setPicking(true)}
        >
          <Tag size={12} aria-hidden="true" />
          Add labels
        </button>
      ) : (
        <>
          {labels.map((label) => {
            const color = normalizeLabelColor(label.color);
            return (
              <span
                key={label.id}
                className={pillClass}
                data-label-color={color}
                style={{ color: labelColorVar(color), background: labelTint(color) }}
              >
                <Tag size={12} aria-hidden="true" />
                {label.name}
                <button
                  type="button"
                  aria-label={`Remove ${label.name}`}
                  className="rounded-full p-0.5 hover:bg-black/10"
                  onClick={() => void remove(label)}
                >
                  <X size={10} aria-hidden="true" />
                </button>
              </span>
            );
          })}
          <button
            type="button"
            className={`${pillClass} border border-border text-foreground-secondary`}
            onClick={() => setPicking(true)}
          >
            <Plus size={12} aria-hidden="true" />
            {t("Add")}
          </button>
        </>
      )}
      {picking && (
        <LabelPicker
          title={t("Labels")}
          confirmLabel={t("Done")}
          initialSelection={new Set(labels.map((label) => label.id))}
          onConfirm={async (selection) => {
            await labelService.applyLabels(noteId, selection);
            await reload();
          }}
          onClose={() => setPicking(false)}
        />
      )}
    </div>
  );
}
