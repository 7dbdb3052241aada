// The context area of the chat page's composer: the chosen label or notes (or nothing: the whole
// memory), and the "Add Context" dialog with the user's notes, notes shared with the user, and
// labels. The choices belong to the page.
import {
  Check,
  ChevronDown,
  ChevronUp,
  FileText,
  Pencil,
  PlusCircle,
  Search,
  Tag,
  X,
} from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { serviceClient } from "../../platform/service/client";
import { joinClassNames } from "../../platform/ui/classes";
import { Dialog } from "../../platform/ui/Dialog";
import { labelColorVar, labelTint } from "../labels/palette";
import { labelsWithCounts } from "./chat-context";
import type { ChatContextLabel, ChatContextNote, ContextDialogView } from "./chat-records";

type Tab = ContextDialogView["tab"];

interface CandidateNote {
  id: string;
  title: string | null;
  created_at: string | null;
}

export interface ChatContextPickerProps {
  selectedNotes: ChatContextNote[];
  onNotesChange: (notes: ChatContextNote[]) => void;
  selectedLabel: ChatContextLabel | undefined;
  onLabelChange: (label: ChatContextLabel | undefined) => void;
  disabled?: boolean;
  userId?: string;
  collapsed: boolean;
  onCollapseChange?: (collapsed: boolean) => void;
  /** The dialog's tab and search, held by the page so that they outlive this picker. */
  dialogView: ContextDialogView;
  onDialogViewChange: (view: ContextDialogView) => void;
}

async function myNotes(userId: string | undefined): Promise<CandidateNote[]> {
  let query = serviceClient.from("notes").select("id, title, created_at");
  if (userId) query = query.eq("user_id", userId);
  const { data } = await query.order("created_at", { ascending: false }).limit(200);
  return (data ?? []) as CandidateNote[];
}

/** Notes others shared with the user's address; undefined without an address. */
async function sharedNotes(): Promise<CandidateNote[] | undefined> {
  const { data: auth } = await serviceClient.auth.getUser();
  const user = auth.user;
  if (!user?.email) return undefined;
  const { data, error } = await serviceClient
    .from("note_shares")
    .select("note_id, notes(id, title, created_at, user_id)")
    .contains("invited_emails", [user.email.toLowerCase()])
    .order("created_at", { ascending: false });
  if (error) return [];
  const rows = (data ?? []) as unknown as Array<{
    notes: (CandidateNote & { user_id: string }) | null;
  }>;
  return rows
    .map((row) => row.notes)
    .filter((note): note is CandidateNote & { user_id: string } => !!note)
    .filter((note) => note.user_id !== user.id)
    .map(({ id, title, created_at }) => ({ id, title, created_at }));
}

const rowDate = (createdAt: string | null) =>
  createdAt
    ? new Date(createdAt).toLocaleDateString(undefined, { month: "short", day: "numeric" })
    : "";

export function summaryText(
  notes: readonly ChatContextNote[],
  t: (key: string, options?: Record<string, unknown>) => string,
): string {
  if (notes.length === 0) return "";
  if (notes.length === 1) return notes[0].title || t("Untitled");
  return t("{{count}} notes", { count: notes.length });
}

function LabelDot({ label }: { label: ChatContextLabel }) {
  return (
    <span
      className="size-2 shrink-0 rounded-full"
      style={{ backgroundColor: labelColorVar(label.color) }}
    />
  );
}

export function ChatContextPicker({
  selectedNotes,
  onNotesChange,
  selectedLabel,
  onLabelChange,
  disabled = false,
  userId,
  collapsed,
  onCollapseChange,
  dialogView: { tab, search },
  onDialogViewChange,
}: ChatContextPickerProps) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const [mine, setMine] = useState<CandidateNote[]>([]);
  const [shared, setShared] = useState<CandidateNote[]>([]);
  const [labels, setLabels] = useState<ChatContextLabel[]>([]);
  const [loading, setLoading] = useState(false);
  const setSearch = (text: string) => onDialogViewChange({ tab, search: text });
  const countLabel = (count: number) =>
    count === 1 ? t("{{count}} note", { count }) : t("{{count}} notes", { count });

  useEffect(() => {
    if (!open) return;
    let current = true;
    const load = async () => {
      setLoading(true);
      const notes = await myNotes(userId).catch(() => []);
      const sharedList = await sharedNotes().catch(() => []);
      const labelList = await labelsWithCounts();
      if (!current) return;
      setMine(notes);
      if (sharedList) setShared(sharedList);
      setLabels(labelList);
      setLoading(false);
    };
    void load();
    return () => {
      current = false;
    };
  }, [open, userId]);

  const needle = search.trim() === "" ? undefined : search.toLowerCase();
  const notesShown = useMemo(() => {
    const list = tab === "shared" ? shared : mine;
    return needle ? list.filter((note) => note.title?.toLowerCase().includes(needle)) : list;
  }, [tab, shared, mine, needle]);
  const labelsShown = needle
    ? labels.filter((label) => label.name.toLowerCase().includes(needle))
    : labels;

  const toggleNote = (note: CandidateNote) => {
    if (selectedNotes.some((chosen) => chosen.id === note.id)) {
      onNotesChange(selectedNotes.filter((chosen) => chosen.id !== note.id));
    } else onNotesChange([...selectedNotes, { id: note.id, title: note.title }]);
  };

  const inline = (() => {
    if (selectedLabel) {
      return (
        <span
          className="inline-flex max-w-full items-center gap-1.5 rounded-full px-2.5 py-1 text-xs"
          style={{
            background: labelTint(selectedLabel.color, 10),
            color: labelColorVar(selectedLabel.color),
          }}
          data-testid="context-label"
        >
          <LabelDot label={selectedLabel} />
          <span className="truncate">{selectedLabel.name}</span>
          {typeof selectedLabel.noteCount === "number" && (
            <span>· {countLabel(selectedLabel.noteCount)}</span>
          )}
          <button
            type="button"
            title={t("Remove label context")}
            aria-label={t("Remove label context")}
            disabled={disabled}
            onClick={() => onLabelChange(undefined)}
          >
            <X size={12} aria-hidden="true" />
          </button>
        </span>
      );
    }
    if (selectedNotes.length > 0 && collapsed) {
      return (
        <button
          type="button"
          disabled={disabled}
          data-testid="context-summary"
          className="inline-flex max-w-full items-center gap-1.5 rounded-full bg-background-secondary px-2.5 py-1 text-xs"
          onClick={() => onCollapseChange?.(false)}
        >
          <FileText size={12} aria-hidden="true" />
          <span className="truncate">{summaryText(selectedNotes, t)}</span>
          <ChevronDown size={12} aria-hidden="true" />
        </button>
      );
    }
    if (selectedNotes.length > 0) {
      return (
        <div className="flex max-h-16 flex-wrap items-center gap-1.5 overflow-y-auto">
          {selectedNotes.map((note) => (
            <span
              key={note.id}
              data-testid="context-note"
              className="inline-flex max-w-[14rem] items-center gap-1 rounded-full bg-background-secondary px-2 py-0.5 text-xs"
            >
              <FileText size={12} aria-hidden="true" />
              <span className="truncate">{note.title || t("Untitled")}</span>
              <button
                type="button"
                aria-label={t("Remove")}
                onClick={() => onNotesChange(selectedNotes.filter((item) => item.id !== note.id))}
              >
                <X size={12} aria-hidden="true" />
              </button>
            </span>
          ))}
          <button
            type="button"
            title={t("Edit context")}
            aria-label={t("Edit context")}
            disabled={disabled}
            onClick={() => setOpen(true)}
          >
            <Pencil size={12} aria-hidden="true" />
          </button>
          {onCollapseChange && (
            <button
              type="button"
              title={t("Collapse")}
              aria-label={t("Collapse")}
              disabled={disabled}
              onClick={() => onCollapseChange(true)}
            >
              <ChevronUp size={12} aria-hidden="true" />
            </button>
          )}
        </div>
      );
    }
    return (
      <button
        type="button"
        disabled={disabled}
        className="flex w-full items-center gap-2 rounded-xl border border-dashed border-border px-3 py-2 text-left text-xs text-foreground-secondary hover:bg-background-secondary"
        onClick={() => setOpen(true)}
      >
        <PlusCircle size={14} aria-hidden="true" className="shrink-0" />
        {t("Add notes or a label as context — or leave empty for entire memory")}
      </button>
    );
  })();

  const TABS: Array<[Tab, string]> = [
    ["my", t("My Notes")],
    ["shared", t("Shared")],
    ["labels", t("Labels")],
  ];

  return (
    <div className="min-w-0" data-testid="chat-context-picker">
      {inline}
      {open && (
        <Dialog
          title={t("Add Context")}
          onBackdrop={() => setOpen(false)}
          onClose={() => setOpen(false)}
          className="max-h-[70vh]"
        >
          <div className="flex flex-col gap-3">
            <div className="flex gap-1" role="tablist">
              {TABS.map(([key, name]) => (
                <button
                  key={key}
                  type="button"
                  role="tab"
                  aria-selected={tab === key}
                  className={joinClassNames(
                    "rounded-full px-3 py-1 text-sm",
                    tab === key ? "bg-foreground text-background" : "hover:bg-background-secondary",
                  )}
                  onClick={() => onDialogViewChange({ tab: key, search: "" })}
                >
                  {name}
                </button>
              ))}
            </div>
            <label className="flex items-center gap-2 rounded-lg border border-border px-2 py-1.5">
              <Search size={14} aria-hidden="true" />
              <input
                value={search}
                placeholder={tab === "labels" ? t("Search labels...") : t("Search notes...")}
                aria-label={tab === "labels" ? t("Search labels...") : t("Search notes...")}
                className="min-w-0 flex-1 bg-transparent text-sm outline-none"
                onChange={(event) => setSearch(event.target.value)}
              />
              {search !== "" && (
                <button type="button" aria-label={t("Clear")} onClick={() => setSearch("")}>
                  <X size={14} aria-hidden="true" />
                </button>
              )}
            </label>
            {tab !== "labels" && selectedNotes.length > 0 && (
              <div className="flex items-center justify-between text-xs text-foreground-secondary">
                <span>
                  {selectedNotes.length === 1
                    ? t("{{count}} note selected", { count: 1 })
                    : t("{{count}} notes selected", { count: selectedNotes.length })}
                </span>
                <button type="button" className="underline" onClick={() => onNotesChange([])}>
                  {t("Clear all")}
                </button>
              </div>
            )}
            <div className="flex flex-col gap-1" data-testid="context-list">
              {loading ? (
                <div className="flex justify-center py-6">
                  <span className="size-5 animate-spin rounded-full border-2 border-border border-t-foreground" />
                </div>
              ) : tab === "labels" ? (
                labelsShown.length === 0 ? (
                  <p className="flex items-center gap-2 py-6 text-sm text-foreground-secondary">
                    <Tag size={14} aria-hidden="true" />
                    {search !== "" ? t("No labels match your search") : t("No labels yet")}
                  </p>
                ) : (
                  labelsShown.map((label) => (
                    <button
                      key={label.id}
                      type="button"
                      className={joinClassNames(
                        "flex items-center gap-2 rounded-lg px-2 py-2 text-left text-sm hover:bg-background-secondary",
                        selectedLabel?.id === label.id && "bg-background-secondary",
                      )}
                      onClick={() => {
                        onLabelChange(label);
                        setOpen(false);
                      }}
                    >
                      <LabelDot label={label} />
                      <span className="min-w-0 flex-1 truncate">{label.name}</span>
                      <span className="text-xs text-foreground-secondary">
                        {countLabel(label.noteCount)}
                      </span>
                      {selectedLabel?.id === label.id && <Check size={14} aria-hidden="true" />}
                    </button>
                  ))
                )
              ) : notesShown.length === 0 ? (
                <p className="flex items-center gap-2 py-6 text-sm text-foreground-secondary">
                  <FileText size={14} aria-hidden="true" />
                  {search !== "" ? t("No notes match your search") : t("No notes available")}
                </p>
              ) : (
                notesShown.map((note) => {
                  const chosen = selectedNotes.some((item) => item.id === note.id);
                  return (
                    <button
                      key={note.id}
                      type="button"
                      role="checkbox"
                      aria-checked={chosen}
                      className={joinClassNames(
                        "flex items-center gap-2 rounded-lg px-2 py-2 text-left text-sm hover:bg-background-secondary",
                        chosen && "bg-background-secondary",
                      )}
                      onClick={() => toggleNote(note)}
                    >
                      <span
                        className={joinClassNames(
                          "flex size-4 shrink-0 items-center justify-center rounded border",
                          chosen
                            ? "border-foreground bg-foreground text-background"
                            : "border-border",
                        )}
                      >
                        {chosen && <Check size={12} aria-hidden="true" />}
                      </span>
                      <span className="min-w-0 flex-1">
                        <span className="block truncate">{note.title || t("Untitled")}</span>
                        <span className="block text-xs text-foreground-secondary">
                          {rowDate(note.created_at)}
                        </span>
                      </span>
                    </button>
                  );
                })
              )}
            </div>
            <button
              type="button"
              className="self-end rounded-lg bg-foreground px-4 py-1.5 text-sm text-background"
              onClick={() => setOpen(false)}
            >
              {t("Done")}
            </button>
          </div>
        </Dialog>
      )}
    </div>
  );
}
