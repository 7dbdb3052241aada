// All of the user's labels in a panel at the window's right edge: rename and recolour them, delete
// them, make new ones and reorder them by dragging. Escape and a click beside the panel close it
// only while no inner dialog is open; otherwise they close just that dialog.
import { GripVertical, Pencil, Plus, Trash2, X } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { buttonClass, joinClassNames } from "../../platform/ui/classes";
import { ConfirmDialog } from "../../platform/ui/ConfirmDialog";
import { IconButton } from "../../platform/ui/IconButton";
import { useLayer } from "../../platform/ui/use-layer";
import { LabelEditDialog } from "./LabelEditDialog";
import { errorMessage, labelSaveMessage, labelService, type Label } from "./label-service";
import { EmptyLabels, LabelIcon, ListSpinner } from "./label-parts";
import { LABEL_COLOR_NAMES, normalizeLabelColor, type LabelColor } from "./palette";
import { useLabelList } from "./use-label-list";

export interface LabelManagerProps {
  onClose: () => void;
}

/** The list with `dragged` moved to the place of `over` (unchanged when either is missing). */
function moveLabel(labels: Label[], dragged: string, over: string): Label[] {
  const from = labels.findIndex((label) => label.id === dragged);
  const to = labels.findIndex((label) => label.id === over);
  if (from < 0 || to < 0 || from === to) return labels;
  const next = [...labels];
  const [moved] = next.splice(from, 1);
  next.splice(to, 0, moved);
  return next;
}

function ManagerRow({
  label,
  dragging,
  onDragStart,
  onDragOver,
  onDragEnd,
  onEdit,
  onDelete,
}: {
  label: Label;
  dragging: boolean;
  onDragStart: () => void;
  onDragOver: () => void;
  onDragEnd: () => void;
  onEdit: () => void;
  onDelete: () => void;
}) {
  const { t } = useTranslation();
  return (
    <li
      draggable
      data-testid="label-row"
      className={joinClassNames(
        "group flex items-center gap-2 rounded-lg px-2 py-1.5 hover:bg-background-secondary",
        dragging && "opacity-50",
      )}
      onDragStart={(event) => {
        event.dataTransfer?.setData("text/plain", label.id);
        onDragStart();
      }}
      onDragOver={(event) => {
        event.preventDefault();
        onDragOver();
      }}
      onDrop={(event) => event.preventDefault()}
      onDragEnd={onDragEnd}
    >
      <span
        aria-label={t("Drag to reorder")}
        role="img"
        className="cursor-grab text-foreground-tertiary"
      >
        <GripVertical size={16} aria-hidden="true" />
      </span>
      <button
        type="button"
        className="flex min-w-0 flex-1 items-center gap-3 text-left"
        onClick={onEdit}
      >
        <LabelIcon color={label.color} />
        <span className="min-w-0 flex-1">
          <span className="block truncate text-sm">{label.name}</span>
          <span className="block text-xs text-foreground-secondary">
            {t(LABEL_COLOR_NAMES[normalizeLabelColor(label.color)])}
          </span>
        </span>
      </button>
      <div className="flex shrink-0 gap-1 opacity-0 transition-opacity group-focus-within:opacity-100 group-hover:opacity-100">
        <IconButton label={t("Edit label")} icon={Pencil} size={15} onClick={onEdit} />
        <IconButton label={t("Delete label")} icon={Trash2} size={15} danger onClick={onDelete} />
      </div>
    </li>
  );
}

/** The edit dialog's state: closed, making a label, or editing one. */
type Editing = { target: Label | null } | null;

export function LabelManager({ onClose }: LabelManagerProps) {
  const { t } = useTranslation();
  const [error, setError] = useState<string | null>(null);
  const { labels, setLabels, loading, reload } = useLabelList((failure) =>
    setError(errorMessage(failure, "Couldn't load labels")),
  );
  const [editing, setEditing] = useState<Editing>(null);
  const [deleting, setDeleting] = useState<Label | null>(null);
  const [dragged, setDragged] = useState<string | null>(null);
  const layer = useLayer<HTMLElement>({ onEscape: onClose });

  const save = async (target: Label | null, name: string, color: LabelColor) => {
    try {
      if (target) {
        await labelService.update(target.id, name, color);
        setLabels((current) =>
          current.map((label) => (label.id === target.id ? { ...label, name, color } : label)),
        );
      } else {
        const created = await labelService.create(name, color);
        setLabels((current) => [...current, created]);
      }
    } catch (failure) {
      throw new Error(labelSaveMessage(failure, "Couldn't save label"));
    }
    setEditing(null);
    setError(null);
  };

  const confirmDelete = async (label: Label) => {
    try {
      await labelService.remove(label.id);
      setLabels((current) => current.filter((shown) => shown.id !== label.id));
    } catch (failure) {
      setError(errorMessage(failure, "Couldn't delete label"));
    } finally {
      setDeleting(null);
    }
  };

  const endDrag = async () => {
    if (dragged === null) return;
    setDragged(null);
    try {
      await labelService.reorder(labels.map((label) => label.id));
    } catch (failure) {
      setError(errorMessage(failure, "Couldn't reorder labels"));
      reload();
    }
  };

  return (
    <div className="fixed inset-0 z-[90] flex justify-end">
      <div
        className="animate-fade-in absolute inset-0 bg-black/20"
        aria-hidden="true"
        data-testid="label-manager-backdrop"
        onClick={onClose}
      />
      <section
        ref={layer}
        role="dialog"
        aria-modal="true"
        aria-label={t("Labels")}
        tabIndex={-1}
        className="relative outline-none flex h-full w-full max-w-[24rem] flex-col bg-card shadow-lg"
      >
        <header className="flex items-start gap-2 border-b border-border px-5 pt-5 pb-4">
          <div className="min-w-0 flex-1">
            <h2 className="font-sans text-base font-semibold">{t("Labels")}</h2>
            <p className="mt-1 text-xs text-foreground-secondary">
              {t("Drag to reorder · click to edit · use the trash to delete")}
            </p>
          </div>
          <button
            type="button"
            className={buttonClass({ variant: "secondary", size: "sm" })}
            onClick={() => setEditing({ target: null })}
          >
            <Plus size={15} aria-hidden="true" />
            {t("New label")}
          </button>
          <IconButton label={t("Close labels manager")} icon={X} size={18} onClick={onClose} />
        </header>
        <div className="min-h-0 flex-1 overflow-y-auto px-3 py-3">
          {loading ? (
            <ListSpinner />
          ) : labels.length === 0 ? (
            <div className="flex flex-col items-center">
              <EmptyLabels
                title="No labels yet"
                hint="Labels let you group notes and filter the home feed."
              />
              <button
                type="button"
                className={buttonClass({ size: "sm" })}
                onClick={() => setEditing({ target: null })}
              >
                {t("Create a label")}
              </button>
            </div>
          ) : (
            <ul className="flex flex-col">
              {labels.map((label) => (
                <ManagerRow
                  key={label.id}
                  label={label}
                  dragging={dragged === label.id}
                  onDragStart={() => setDragged(label.id)}
                  onDragOver={() =>
                    dragged && setLabels((current) => moveLabel(current, dragged, label.id))
                  }
                  onDragEnd={() => void endDrag()}
                  onEdit={() => setEditing({ target: label })}
                  onDelete={() => setDeleting(label)}
                />
              ))}
            </ul>
          )}
          <p role="alert" className="px-2 pt-2 text-sm text-error empty:hidden">
            {error ? t(error) : ""}
          </p>
        </div>
      </section>
      {editing && (
        <LabelEditDialog target={editing.target} onClose={() => setEditing(null)} onSave={save} />
      )}
      <ConfirmDialog
        open={deleting !== null}
        title={t("Delete label?")}
        message={t(
          "This removes the label from every note it's currently on. The notes themselves are kept.",
        )}
        confirmLabel={t("Delete")}
        variant="danger"
        onConfirm={() => deleting && void confirmDelete(deleting)}
        onCancel={() => setDeleting(null)}
      />
    </div>
  );
}
