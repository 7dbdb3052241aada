// "/shared/:token": one note another user shared: its owner, its summaries one at a time with a
// copy bar, its title and date, adding a copy to the user's notes, and the side panel that asks
// about it. Neither the transcript nor the recording is shown.
import { Check, ChevronLeft, LoaderCircle, Lock, Plus } from "lucide-react";
import { useNavigate, useParams } from "react-router";
import { useTranslation } from "react-i18next";
import { buttonClass, chipClass } from "../../platform/ui/classes";
import { IconButton } from "../../platform/ui/IconButton";
import { ContentSpinner } from "../../platform/ui/Spinner";
import { MarkdownContent } from "../chat/markdown";
import { ChatToggle, SharedNoteChatPanel } from "./SharedNoteChatPanel";
import {
  ACCESS_RESTRICTED,
  noteLongDate,
  ownerLabels,
  sharedNoteTitle,
  shownSummary,
  summaryTabLabel,
  type SharedNotePayload,
} from "./shared-model";
import { SummaryCopyBar } from "./SummaryCopyBar";
import { useSharedNoteChat } from "./use-shared-note-chat";
import { useSharedNotePage, type ImportState } from "./use-shared-note-page";

/** The page's own failure texts; the service's come as they are. */
const OWN_ERRORS = new Set([
  ACCESS_RESTRICTED,
  "Failed to load note",
  "Failed to load shared note",
]);

const ADD_BUTTON: Record<ImportState, { label: string; icon: typeof Plus; spin?: boolean }> = {
  idle: { label: "Add to my notes", icon: Plus },
  adding: { label: "Adding…", icon: LoaderCircle, spin: true },
  added: { label: "Added to your notes", icon: Check },
};

function OwnerCard({ owner }: { owner: SharedNotePayload["owner"] }) {
  const { t } = useTranslation();
  const { label, initial, detail } = ownerLabels(owner);
  return (
    <div className="flex items-center gap-3" data-testid="owner-card">
      <span
        aria-hidden="true"
        className="flex size-10 shrink-0 items-center justify-center rounded-full bg-background-secondary font-semibold"
      >
        {initial}
      </span>
      <div className="min-w-0">
        <p className="truncate font-medium">{label === "Unknown" ? t(label) : label}</p>
        <p className="truncate text-sm text-foreground-secondary">
          {detail === "Owner" ? t(detail) : detail}
        </p>
      </div>
    </div>
  );
}

function SharedNoteContent({
  payload,
  selectedId,
  onSelect,
}: {
  payload: SharedNotePayload;
  selectedId: string | null;
  onSelect: (id: string) => void;
}) {
  const { t, i18n } = useTranslation();
  const summaries = Array.isArray(payload.summaries) ? payload.summaries : [];
  const summary = shownSummary(payload, selectedId);
  const title = sharedNoteTitle(payload, summary);
  const date = noteLongDate(payload.note.created_at, i18n.language);
  return (
    <div className="mx-auto flex w-full max-w-3xl flex-col gap-4 px-4 py-6">
      <OwnerCard owner={payload.owner ?? { display_name: null, email: null }} />
      {summaries.length > 0 && (
        <div role="tablist" className="flex flex-wrap gap-2">
          {summaries.map((item) => (
            <button
              key={item.id}
              type="button"
              role="tab"
              aria-selected={item.id === summary?.id}
              className={chipClass(item.id === summary?.id)}
              onClick={() => onSelect(item.id)}
            >
              {summaryTabLabel(item) === "Summary" ? t("Summary") : summaryTabLabel(item)}
            </button>
          ))}
        </div>
      )}
      <div>
        <h1 className="text-2xl font-semibold break-words">
          {title === "Untitled Note" ? t(title) : title}
        </h1>
        {date && <p className="text-sm text-foreground-secondary">{date}</p>}
      </div>
      {summary ? (
        <>
          <SummaryCopyBar markdown={summary.content ?? ""} title={title} />
          <MarkdownContent content={summary.content} />
        </>
      ) : (
        <p className="text-sm text-foreground-secondary">
          {t("No summaries available for this note.")}
        </p>
      )}
    </div>
  );
}

/** One view per token: another share starts afresh, its conversation too. */
export function SharedNotePage() {
  const { token = "" } = useParams();
  return <SharedNoteView key={token} token={token} />;
}

function SharedNoteView({ token }: { token: string }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const page = useSharedNotePage(token);
  const chat = useSharedNoteChat(page.payload?.note?.id ?? null);
  const backToList = () => void navigate("/shared");

  if (page.loading) {
    return (
      <div data-page="SharedNotePage" className="h-full">
        <ContentSpinner />
      </div>
    );
  }
  if (page.error) {
    return (
      <div
        data-page="SharedNotePage"
        className="flex h-full flex-col items-center justify-center gap-4 px-6 text-center"
      >
        <Lock size={32} className="text-foreground-secondary" aria-hidden="true" />
        <h1 className="max-w-md text-lg font-semibold">
          {OWN_ERRORS.has(page.error) ? t(page.error) : page.error}
        </h1>
        <button
          type="button"
          className={buttonClass({ variant: "secondary" })}
          onClick={backToList}
        >
          {t("Go back")}
        </button>
      </div>
    );
  }
  if (!page.payload?.note) return <div data-page="SharedNotePage" />;

  const add = ADD_BUTTON[page.importState];
  return (
    <div data-page="SharedNotePage" className="relative flex h-full min-h-0">
      <div className="flex min-w-0 flex-1 flex-col">
        <header className="flex items-center gap-2 border-b border-border px-3 py-2">
          <IconButton label={t("Go back")} icon={ChevronLeft} size={20} onClick={backToList} />
          <span className="rounded-full bg-background-secondary px-2.5 py-0.5 text-xs font-medium">
            {t("Shared note")}
          </span>
          <span className="flex-1" />
          <button
            type="button"
            disabled={page.importState !== "idle"}
            className={buttonClass({
              variant: page.importState === "idle" ? "primary" : "secondary",
              size: "sm",
            })}
            onClick={() => void page.addToMyNotes()}
          >
            <add.icon size={16} className={add.spin ? "animate-spin" : ""} aria-hidden="true" />
            {t(add.label)}
          </button>
          <ChatToggle chat={chat} />
        </header>
        <div className="min-h-0 flex-1 overflow-y-auto">
          <SharedNoteContent
            payload={page.payload}
            selectedId={page.selectedId}
            onSelect={page.setSelectedId}
          />
        </div>
      </div>
      <SharedNoteChatPanel chat={chat} />
      {page.importMessage && (
        <p
          role="alert"
          className="fixed bottom-6 left-1/2 z-20 -translate-x-1/2 rounded-lg bg-foreground px-4 py-2 text-sm text-background shadow-lg"
        >
          {page.importMessage}
        </p>
      )}
    </div>
  );
}
