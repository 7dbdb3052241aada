// One entity in the detail drawer: its kind, name and summary, its memories and sources; the
// entity renamed or deleted.
import { Pencil } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { ConfirmDialog } from "../../platform/ui/ConfirmDialog";
import { ContentSpinner } from "../../platform/ui/Spinner";
import { kindLabel } from "./detail-format";
import {
  DangerButton,
  ErrorText,
  once,
  PRIMARY_BUTTON,
  SECONDARY_BUTTON,
  SourceLinks,
  type DrawerError,
} from "./drawer-parts";
import { failureMessage, memoryApi } from "./memory-api";
import type { MemoryCitation, MemoryEntity, MemoryRecord } from "./memory-types";
import { useMemoryStore } from "./MemoryStoreProvider";

interface EntityView {
  entity: MemoryEntity;
  memories: MemoryRecord[];
  citations: MemoryCitation[];
}

const listOf = <T,>(value: T[] | null | undefined): T[] => (Array.isArray(value) ? value : []);

export function EntityDetail({ id, onClose }: { id: string; onClose: () => void }) {
  const { t } = useTranslation();
  const store = useMemoryStore();
  const [shown, setShown] = useState<EntityView | null>(null);
  const [error, setError] = useState<DrawerError | null>(null);
  const [editing, setEditing] = useState(false);
  const [name, setName] = useState("");
  const [saving, setSaving] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const renaming = useRef(false);
  const deleted = useRef(false);

  useEffect(() => {
    let current = true;
    const fail = (text: string) => current && setError({ source: "load", text });
    memoryApi.entity(id).then(
      (answer) => {
        if (!current) return;
        if (answer?.error) return fail(String(answer.error));
        if (!answer?.entity) return fail(t("Failed to load"));
        setShown({
          entity: answer.entity,
          memories: listOf(answer.memories),
          citations: listOf(answer.citations),
        });
      },
      (failure: unknown) => fail(failureMessage(failure) ?? t("Failed to load")),
    );
    return () => {
      current = false;
    };
  }, [id, t]);

  const rename = async () => {
    const displayName = name.trim();
    if (displayName === "" || renaming.current || !shown) return;
    renaming.current = true;
    setSaving(true);
    setError((current) => (current?.source === "rename" ? null : current));
    try {
      const answer = await memoryApi.updateEntity(id, displayName);
      if (answer?.error) throw new Error(String(answer.error));
      setShown(
        (current) =>
          current && { ...current, entity: { ...current.entity, display_name: displayName } },
      );
      store.updateGraphNodeLabel(id, "entity", displayName);
      setEditing(false);
    } catch (failure) {
      setError({ source: "rename", text: failureMessage(failure) ?? t("Rename failed") });
    } finally {
      renaming.current = false;
      setSaving(false);
    }
  };

  const confirmDelete = () =>
    once(deleted, () => {
      setConfirming(false);
      setDeleting(true);
      store.deleteEntity(id);
      onClose();
      memoryApi.deleteEntity(id).then(
        (answer) => {
          if (answer?.error) store.invalidateMemorySurfaces();
        },
        () => store.invalidateMemorySurfaces(),
      );
    });

  if (!shown) {
    return error ? <p className="text-sm text-error">{error.text}</p> : <ContentSpinner />;
  }
  const { entity, memories, citations } = shown;

  return (
    <div className="flex flex-col gap-5">
      <ErrorText error={error} source="load" />
      <section className="rounded-2xl border border-border bg-card p-4">
        <p className="text-xs font-semibold tracking-wide text-accent uppercase">
          {kindLabel(entity.entity_kind, t)}
        </p>
        {editing ? (
          <div className="mt-2 flex flex-col gap-2">
            <input
              autoFocus
              value={name}
              onChange={(event) => setName(event.target.value)}
              onKeyDown={(event) => {
                if (event.key === "Enter") void rename();
              }}
              className="w-full rounded-lg border border-border bg-background px-2.5 py-1.5 text-sm text-foreground"
            />
            <div className="flex justify-end gap-2">
              <button type="button" className={SECONDARY_BUTTON} onClick={() => setEditing(false)}>
                {t("Cancel")}
              </button>
              <button
                type="button"
                className={PRIMARY_BUTTON}
                disabled={saving || name.trim() === ""}
                onClick={rename}
              >
                {saving ? t("Saving…") : t("Save")}
              </button>
            </div>
          </div>
        ) : (
          <>
            <div className="mt-1 flex items-start gap-2">
              <h2 className="min-w-0 flex-1 text-lg font-semibold break-words text-foreground">
                {entity.display_name}
              </h2>
              <button
                type="button"
                aria-label={t("Rename entity")}
                className="rounded-lg p-1.5 text-foreground-secondary hover:bg-background-secondary"
                onClick={() => {
                  setName(entity.display_name);
                  setEditing(true);
                }}
              >
                <Pencil size={14} aria-hidden="true" />
              </button>
            </div>
            {entity.summary ? (
              <p className="mt-1 text-sm text-foreground-secondary">{entity.summary}</p>
            ) : null}
          </>
        )}
        <ErrorText error={error} source="rename" />
      </section>

      {memories.length > 0 ? (
        <section className="flex flex-col gap-2">
          <h3 className="text-xs font-semibold tracking-wide text-foreground-secondary uppercase">
            {t("Memories")}
          </h3>
          {memories.map((memory) => (
            <div key={memory.id} className="rounded-xl border border-border p-3">
              <p className="line-clamp-2 text-sm text-foreground">{memory.searchable_text}</p>
              <p className="mt-1 text-xs text-foreground-tertiary">
                {kindLabel(memory.memory_kind, t)}
              </p>
            </div>
          ))}
        </section>
      ) : null}

      <SourceLinks
        heading={t("Sources")}
        citations={citations}
        lines={2}
        emptyQuote={t("Open recording")}
      />

      <DangerButton disabled={deleting} onClick={() => setConfirming(true)}>
        {t("Delete this entity")}
      </DangerButton>
      <ConfirmDialog
        open={confirming}
        title={t("Delete this entity?")}
        message={t(
          "This removes it and its connections from your graph. Linked memories are kept.",
        )}
        confirmLabel={t("Delete")}
        variant="danger"
        onConfirm={confirmDelete}
        onCancel={() => setConfirming(false)}
      />
    </div>
  );
}
