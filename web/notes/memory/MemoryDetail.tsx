// One memory in the detail drawer: its kind, confidence, text and sources; its protected value
// revealed on request; its text corrected; the memory forgotten.
import { Lock, Pencil } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { useToast } from "../../platform/providers/ToastProvider";
import { ConfirmDialog } from "../../platform/ui/ConfirmDialog";
import { ContentSpinner } from "../../platform/ui/Spinner";
import { formatConfidence, formatObservedDate, kindLabel } from "./detail-format";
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
import { isProtected, type MemoryCitation, type MemoryRecord } from "./memory-types";
import { useMemoryStore } from "./MemoryStoreProvider";

export function MemoryDetail({ id, onClose }: { id: string; onClose: () => void }) {
  const { t } = useTranslation();
  const toast = useToast();
  const store = useMemoryStore();
  const [memory, setMemory] = useState<MemoryRecord | null>(null);
  const [citations, setCitations] = useState<MemoryCitation[]>([]);
  const [error, setError] = useState<DrawerError | null>(null);
  /** The protected value once revealed: held by the open drawer alone. */
  const [revealed, setRevealed] = useState<string | null>(null);
  const [revealing, setRevealing] = useState(false);
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState("");
  const [saving, setSaving] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const busy = useRef({ reveal: false, save: false });
  const forgotten = useRef(false);

  useEffect(() => {
    let current = true;
    store.detail(id).then(
      (entry) => {
        if (!current) return;
        setMemory(entry.memory);
        setCitations(entry.citations);
        setError((shown) => (shown?.source === "load" ? null : shown));
      },
      (failure: unknown) => {
        if (current)
          setError({ source: "load", text: failureMessage(failure) ?? t("Failed to load") });
      },
    );
    return () => {
      current = false;
    };
  }, [id, store, t]);

  /** Runs a single-flight action whose failure text shows under it. */
  async function runAction(source: "reveal" | "save", run: () => Promise<void>, fallback: string) {
    if (busy.current[source]) return;
    busy.current[source] = true;
    const setBusy = source === "reveal" ? setRevealing : setSaving;
    setBusy(true);
    setError((shown) => (shown?.source === source ? null : shown));
    try {
      await run();
    } catch (failure) {
      setError({ source, text: failureMessage(failure) ?? fallback });
    } finally {
      busy.current[source] = false;
      setBusy(false);
    }
  }

  const reveal = () =>
    runAction(
      "reveal",
      async () => {
        const answer = await memoryApi.reveal(id);
        if (answer?.error) throw new Error(String(answer.error));
        setRevealed(typeof answer?.value === "string" ? answer.value : "");
      },
      t("Reveal failed"),
    );

  const save = () => {
    const text = draft.trim();
    if (!memory || text === "") return;
    return runAction(
      "save",
      async () => {
        await memoryApi.feedback("correct", id, null, text);
        const corrected = { ...memory, searchable_text: text };
        setMemory(corrected);
        store.applyCorrection(id, corrected);
        setEditing(false);
        setDraft("");
        toast.success(t("Memory updated"));
      },
      t("Save failed"),
    );
  };

  const confirmForget = () =>
    once(forgotten, () => {
      setConfirming(false);
      store.forget(id);
      onClose();
      memoryApi.feedback("forget", id).catch(() => store.invalidateMemorySurfaces());
    });

  if (!memory) {
    return error ? <p className="text-sm text-error">{error.text}</p> : <ContentSpinner />;
  }

  const protectedMemory = isProtected(memory);
  const confidence = formatConfidence(memory.confidence);
  const observed = formatObservedDate(memory.observed_at);
  const text = draft.trim();
  const canSave = !saving && text !== "" && text !== memory.searchable_text.trim();

  return (
    <div className="flex flex-col gap-5">
      <ErrorText error={error} source="load" />
      <div className="flex flex-col gap-2">
        <div className="flex items-center gap-2 text-xs text-foreground-secondary">
          <span className="rounded-full bg-background-secondary px-2 py-0.5 font-semibold tracking-wide uppercase">
            {kindLabel(memory.memory_kind, t)}
          </span>
          {confidence ? <span>{confidence}</span> : null}
          {protectedMemory ? <Lock size={13} aria-label={t("Protected")} /> : null}
        </div>
        <h2 className="text-lg font-semibold break-words text-foreground">
          {memory.searchable_text}
        </h2>
        {observed ? (
          <p className="text-xs text-foreground-tertiary">
            {t("Observed {{date}}", { date: observed })}
          </p>
        ) : null}
      </div>

      {protectedMemory ? (
        <div className="rounded-xl border border-border bg-background-secondary p-3 text-sm">
          <p className="text-foreground-secondary">{t("This memory holds a protected value.")}</p>
          {revealed === null ? (
            <button
              type="button"
              className={`${PRIMARY_BUTTON} mt-2`}
              disabled={revealing}
              onClick={reveal}
            >
              {revealing ? t("Revealing…") : t("Reveal value")}
            </button>
          ) : (
            <p data-testid="revealed-value" className="mt-2 font-mono break-all text-foreground">
              {revealed || "—"}
            </p>
          )}
          <ErrorText error={error} source="reveal" />
        </div>
      ) : null}

      <SourceLinks
        heading={t("Sources")}
        citations={citations}
        lines={3}
        emptyQuote={t("Open source recording")}
        caption={t("View source recording")}
        onOpen={onClose}
      />

      <section>
        {editing ? (
          <div className="flex flex-col gap-2">
            {protectedMemory ? (
              <p className="text-sm text-warning">
                {t("Enter a public description only — never the protected value.")}
              </p>
            ) : null}
            <textarea
              rows={3}
              autoFocus
              value={draft}
              onChange={(event) => setDraft(event.target.value)}
              placeholder={
                protectedMemory
                  ? t("Updated public description (no secrets)")
                  : t("What this memory should say")
              }
              className="w-full resize-y rounded-xl border border-border bg-card p-2.5 text-sm text-foreground"
            />
            <div className="flex justify-end gap-2">
              <button
                type="button"
                className={SECONDARY_BUTTON}
                onClick={() => {
                  setEditing(false);
                  setDraft("");
                }}
              >
                {t("Cancel")}
              </button>
              <button type="button" className={PRIMARY_BUTTON} disabled={!canSave} onClick={save}>
                {saving ? t("Saving…") : t("Save changes")}
              </button>
            </div>
          </div>
        ) : (
          <button
            type="button"
            className="flex items-center gap-2 text-sm font-medium text-foreground"
            onClick={() => {
              setDraft(protectedMemory ? "" : memory.searchable_text);
              setEditing(true);
            }}
          >
            <Pencil size={14} aria-hidden="true" />
            {t("Edit memory")}
            <span className="font-normal text-foreground-tertiary">
              {t("· applies right away")}
            </span>
          </button>
        )}
        <ErrorText error={error} source="save" />
      </section>

      <DangerButton onClick={() => setConfirming(true)}>{t("Forget this memory")}</DangerButton>
      <ConfirmDialog
        open={confirming}
        title={t("Forget this memory?")}
        message={t("Velka will stop surfacing this memory. This can't be undone from here.")}
        confirmLabel={t("Forget")}
        variant="danger"
        onConfirm={confirmForget}
        onCancel={() => setConfirming(false)}
      />
    </div>
  );
}
