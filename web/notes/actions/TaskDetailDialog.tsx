// One action item in a modal dialog: urgency, status, owner, text and context, the due time with
// its editor, when it was made and completed, and the buttons to complete, reopen or dismiss it
// and to hand it to the user's task application.
import {
  Calendar,
  Check,
  ChevronRight,
  CircleCheck,
  Clock,
  FileText,
  ListChecks,
  LoaderCircle,
  MessageSquare,
  Pencil,
  TriangleAlert,
  User,
  X,
} from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { useTranslation } from "react-i18next";
import { useNavigate } from "react-router";
import { useToast } from "../../platform/providers/ToastProvider";
import { buttonClass, joinClassNames } from "../../platform/ui/classes";
import { useLayer } from "../../platform/ui/use-layer";
import {
  formatTaskDateTime,
  isOverdue,
  quickDueValue,
  relativeTimeLabel,
  statusStyle,
  toDateTimeLocalValue,
  urgencyStyle,
} from "./task-dates";
import { taskOwnerName, type Task } from "./task-model";
import { addTaskToApp, resolveDefaultTaskApp, taskAppName } from "./task-service";

export interface TaskDetailDialogProps {
  task: Task | null;
  onClose: () => void;
  onComplete: (id: string) => void;
  onUncomplete: (id: string) => void;
  onDismiss?: (id: string) => void;
  onUpdateDueDate?: (id: string, dueIso: string) => Promise<void>;
}

type AddState = "idle" | "success" | "error";

const QUICK_DUE = [
  ["Today", 0],
  ["Tomorrow", 1],
  ["Next week", 7],
] as const;

const URGENCY_ICON_COLOURS: Record<string, string> = {
  critical: "text-red-600 bg-red-500/10",
  high: "text-amber-600 bg-amber-500/10",
  medium: "text-blue-600 bg-blue-500/10",
  low: "text-gray-500 bg-gray-500/10",
};

function readLocal(text: string): Date | null {
  if (!text) return null;
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? null : date;
}

export function TaskDetailDialog({
  task,
  onClose,
  onComplete,
  onUncomplete,
  onDismiss,
  onUpdateDueDate,
}: TaskDetailDialogProps) {
  const { t } = useTranslation();
  const toast = useToast();
  const navigate = useNavigate();
  const [provider, setProvider] = useState<string | null>(null);
  const [adding, setAdding] = useState(false);
  const [addState, setAddState] = useState<AddState>("idle");
  const [successMessage, setSuccessMessage] = useState<string | null>(null);
  const [editing, setEditing] = useState(false);
  const [editorText, setEditorText] = useState("");
  const [saving, setSaving] = useState(false);
  const [savedDue, setSavedDue] = useState<string | null>(null);
  const [shownTask, setShownTask] = useState(task);

  if (shownTask !== task) {
    if (shownTask?.id !== task?.id) {
      setEditing(false);
      setSavedDue(null);
    }
    setShownTask(task);
    setAddState("idle");
    setSuccessMessage(null);
  }

  useEffect(() => {
    let mounted = true;
    void resolveDefaultTaskApp().then((resolved) => {
      if (mounted) setProvider(resolved);
    });
    return () => {
      mounted = false;
    };
  }, []);

  const open = task !== null;
  const layer = useLayer({ open, onEscape: onClose });
  useEffect(() => {
    if (!open) return;
    const overflow = document.body.style.overflow;
    document.body.style.overflow = "hidden";
    return () => {
      document.body.style.overflow = overflow;
    };
  }, [open]);

  if (!task) return null;

  const due = savedDue ?? task.time_to_trigger ?? null;
  const completed = task.status === "completed";
  const overdue = isOverdue(due, completed);
  const dueEditable = onUpdateDueDate !== undefined && !completed && task.status !== "dismissed";
  const appName = provider ? taskAppName(provider) : "";
  const owner = taskOwnerName(task);
  const urgency = urgencyStyle(task.urgency);
  const status = statusStyle(task.status);

  const openEditor = () => {
    setEditorText(toDateTimeLocalValue(readLocal(due ?? "") ?? new Date()));
    setEditing(true);
  };

  const saveDue = async () => {
    if (!onUpdateDueDate || saving) return;
    const date = readLocal(editorText);
    if (!date) return;
    const iso = date.toISOString();
    setSaving(true);
    try {
      await onUpdateDueDate(task.id, iso);
      setSavedDue(iso);
      setEditing(false);
    } catch (error) {
      console.warn("[actions] failed to update due date:", error);
      toast.error(t("Couldn't update the due date."));
    } finally {
      setSaving(false);
    }
  };

  const addToApp = async () => {
    if (!provider || adding) return;
    setAdding(true);
    const outcome = await addTaskToApp(task, provider, due, { completeTask: onComplete, toast, t });
    setAdding(false);
    if (outcome.ok) {
      setAddState("success");
      setSuccessMessage(outcome.message);
      onClose();
    } else {
      setAddState("error");
    }
  };

  const act = (action: (id: string) => void) => () => {
    action(task.id);
    onClose();
  };

  return createPortal(
    <div className="fixed inset-0 z-[100] flex items-center justify-center p-4">
      <div
        className="animate-fade-in absolute inset-0 bg-black/40"
        aria-hidden="true"
        data-testid="task-dialog-backdrop"
        onClick={onClose}
      />
      <div
        ref={layer}
        role="dialog"
        aria-modal="true"
        aria-label={task.description}
        tabIndex={-1}
        className="animate-scale-in relative outline-none flex max-h-full w-full max-w-[28rem] flex-col overflow-y-auto rounded-2xl bg-card p-5 shadow-lg"
      >
        <div className="flex flex-wrap items-center gap-2">
          <span
            className={joinClassNames(
              "flex h-9 w-9 shrink-0 items-center justify-center rounded-lg",
              completed
                ? "bg-green-500/10 text-green-600"
                : (URGENCY_ICON_COLOURS[task.urgency] ?? URGENCY_ICON_COLOURS.low),
            )}
            aria-hidden="true"
          >
            {completed ? <CircleCheck size={18} /> : <TriangleAlert size={18} />}
          </span>
          <Badge className={urgency.className}>{t(urgency.label)}</Badge>
          <Badge className={status.className}>{t(status.label)}</Badge>
          {owner && (
            <span className="flex min-w-0 items-center gap-1 text-xs text-foreground-secondary">
              <User size={12} className="shrink-0" aria-hidden="true" />
              <span className="truncate">{owner}</span>
            </span>
          )}
          <button
            type="button"
            aria-label={t("Close")}
            className="ml-auto rounded-lg p-1 text-foreground-secondary hover:bg-background-secondary"
            onClick={onClose}
          >
            <X size={18} aria-hidden="true" />
          </button>
        </div>

        <p className="mt-4 text-base font-semibold text-foreground">{task.description}</p>

        {task.context && (
          <div className="mt-3 rounded-xl bg-background-secondary p-3">
            <Caption icon={<MessageSquare size={14} />}>{t("Context")}</Caption>
            <p className="mt-1 text-sm text-foreground">{task.context}</p>
          </div>
        )}

        <div className="mt-3 grid grid-cols-2 gap-2">
          {editing ? (
            <div className="col-span-2 rounded-xl border border-border p-3">
              <Caption icon={<Calendar size={14} />}>{t("Due")}</Caption>
              <div className="mt-2 flex flex-wrap gap-2">
                {QUICK_DUE.map(([label, days]) => (
                  <button
                    key={label}
                    type="button"
                    className={buttonClass({ variant: "secondary", size: "sm" })}
                    onClick={() => setEditorText(quickDueValue(editorText, days))}
                  >
                    {t(label)}
                  </button>
                ))}
              </div>
              <input
                type="datetime-local"
                aria-label={t("Due")}
                className="mt-2 w-full rounded-lg border border-border bg-background px-2 py-1.5 text-sm"
                value={editorText}
                onChange={(event) => setEditorText(event.target.value)}
              />
              <div className="mt-2 flex justify-end gap-2">
                <button
                  type="button"
                  className={buttonClass({ variant: "ghost", size: "sm" })}
                  onClick={() => setEditing(false)}
                >
                  {t("Cancel")}
                </button>
                <button
                  type="button"
                  className={buttonClass({ size: "sm" })}
                  disabled={saving || editorText === ""}
                  onClick={() => void saveDue()}
                >
                  {saving && <LoaderCircle size={14} className="animate-spin" aria-hidden="true" />}
                  {t("Save")}
                </button>
              </div>
            </div>
          ) : (
            <InfoBox
              icon={<Calendar size={14} />}
              caption={t("Due")}
              action={
                dueEditable && (
                  <button
                    type="button"
                    title={t("Change Due Date")}
                    aria-label={t("Change Due Date")}
                    className="rounded p-0.5 text-foreground-secondary hover:text-foreground"
                    onClick={openEditor}
                  >
                    <Pencil size={13} aria-hidden="true" />
                  </button>
                )
              }
            >
              <span data-testid="task-due" className={joinClassNames(overdue && "text-red-600")}>
                {formatTaskDateTime(due) ?? t("No date")}
              </span>
              {due && (
                <span
                  className={joinClassNames(
                    "block text-xs",
                    overdue ? "text-red-600" : "text-foreground-secondary",
                  )}
                >
                  {relativeTimeLabel(due, t)}
                  {overdue && ` · ${t("Overdue")}`}
                </span>
              )}
            </InfoBox>
          )}
          <InfoBox icon={<Clock size={14} />} caption={t("Created")}>
            {formatTaskDateTime(task.created_at) ?? t("Unknown")}
          </InfoBox>
          {task.notes?.title && (
            <InfoBox icon={<FileText size={14} />} caption={t("From Note")} wide>
              {task.notes.title}
            </InfoBox>
          )}
          {task.completed_at && (
            <InfoBox icon={<Check size={14} />} caption={t("Completed")} wide success>
              {formatTaskDateTime(task.completed_at)}
            </InfoBox>
          )}
        </div>

        <div className="mt-4 flex flex-col gap-2">
          {completed ? (
            <button
              type="button"
              className={buttonClass({ variant: "secondary" })}
              onClick={act(onUncomplete)}
            >
              {t("Mark as Pending")}
            </button>
          ) : (
            <button type="button" className={buttonClass()} onClick={act(onComplete)}>
              {t("Mark as Complete")}
            </button>
          )}
          {onDismiss && task.status !== "dismissed" && (
            <button
              type="button"
              className={joinClassNames(buttonClass({ variant: "ghost" }), "text-error")}
              onClick={act(onDismiss)}
            >
              {t("Dismiss")}
            </button>
          )}
          {provider ? (
            <button
              type="button"
              className={buttonClass({ variant: "secondary" })}
              disabled={adding || addState === "success"}
              onClick={() => void addToApp()}
            >
              {adding ? (
                <>
                  <LoaderCircle size={16} className="animate-spin" aria-hidden="true" />
                  {t("Adding…")}
                </>
              ) : addState === "success" ? (
                <>
                  <Check size={16} aria-hidden="true" />
                  {successMessage ?? t("Added to {{name}}", { name: appName })}
                </>
              ) : (
                <>
                  <ListChecks size={16} aria-hidden="true" />
                  {t("Add to {{name}}", { name: appName })}
                </>
              )}
            </button>
          ) : (
            <button
              type="button"
              className="flex items-center gap-3 rounded-xl border border-border p-3 text-left hover:bg-background-secondary"
              onClick={() => {
                onClose();
                void navigate("/reminders");
              }}
            >
              <ListChecks size={18} className="shrink-0" aria-hidden="true" />
              <span className="min-w-0 flex-1">
                <span className="block text-sm font-medium">{t("Add to your task app")}</span>
                <span className="block text-xs text-foreground-secondary">
                  {t("Reminders, Things, Todoist & more")}
                </span>
              </span>
              <ChevronRight size={16} aria-hidden="true" />
            </button>
          )}
          {addState === "error" && (
            <p role="alert" className="text-sm text-error">
              {t("Couldn't add to {{name}}.", { name: appName })}
            </p>
          )}
        </div>
      </div>
    </div>,
    document.body,
  );
}

function Badge({ className, children }: { className: string; children: ReactNode }) {
  return (
    <span className={joinClassNames("rounded-full px-2 py-0.5 text-xs font-medium", className)}>
      {children}
    </span>
  );
}

function Caption({ icon, children }: { icon: ReactNode; children: ReactNode }) {
  return (
    <span className="flex items-center gap-1 text-xs font-medium text-foreground-secondary">
      <span aria-hidden="true">{icon}</span>
      {children}
    </span>
  );
}

function InfoBox({
  icon,
  caption,
  action,
  wide = false,
  success = false,
  children,
}: {
  icon: ReactNode;
  caption: string;
  action?: ReactNode;
  wide?: boolean;
  success?: boolean;
  children: ReactNode;
}) {
  return (
    <div
      className={joinClassNames(
        "rounded-xl p-3",
        wide && "col-span-2",
        success ? "bg-green-500/10 text-green-700" : "bg-background-secondary",
      )}
    >
      <div className="flex items-center justify-between gap-1">
        <Caption icon={icon}>{caption}</Caption>
        {action}
      </div>
      <div className="mt-1 text-sm">{children}</div>
    </div>
  );
}
