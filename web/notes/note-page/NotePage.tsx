// The note page at "/notes/:id": top bar, labels and meeting rows, the active tab's body and,
// once the note is processed, the note chat.
import { LoaderCircle } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Link, useParams } from "react-router";
import { buttonClass } from "../../platform/ui/classes";
import { NoteChatBar } from "../chat/NoteChatBar";
import { NoteChatPanel } from "../chat/NoteChatPanel";
import { useNoteChat } from "../chat/use-note-chat";
import { ActionTab } from "./ActionTab";
import { LabelsRow } from "./LabelsRow";
import { MeetingRow } from "./MeetingRow";
import { NoteCaptureTab } from "./NoteCaptureTab";
import { NoteDialogs } from "./NoteDialogs";
import { NoteMediaDialogs } from "./NoteMediaDialogs";
import { NoteTopBar } from "./NoteTopBar";
import { RecallTab } from "./RecallTab";
import { EmptyState } from "./StatusPanels";
import { useLinkedMeeting } from "./use-linked-meeting";
import { useNoteMedia } from "./use-note-media";
import { useNoteMenu } from "./use-note-menu";
import { useNotePage } from "./use-note-page";
import { useSummaryActions } from "./use-summary-actions";

export function NotePage() {
  const { id = "" } = useParams();
  const { t } = useTranslation();
  const page = useNotePage(id);
  const actions = useSummaryActions(page);
  const menu = useNoteMenu(page.note?.id ?? null);
  const media = useNoteMedia(page);
  const linked = useLinkedMeeting(id, page.status === "ready");
  const ask = useNoteChat(id);
  const [shownTaskId, setShownTaskId] = useState<string | null>(null);
  const shownTask = page.taskList.tasks.find((task) => task.id === shownTaskId) ?? null;

  if (page.notFound) {
    return (
      <div data-page="NotePage" className="flex h-full flex-col items-center justify-center">
        <EmptyState title={t("Note not found")}>
          <Link to="/" className={buttonClass({ variant: "secondary" })}>
            {t("Back to notes")}
          </Link>
        </EmptyState>
      </div>
    );
  }
  // The audio is prepared as a step of the opening.
  if (page.loading || !page.note || !media.audio.prepared) {
    return (
      <div data-page="NotePage" className="flex h-full items-center justify-center" role="status">
        <LoaderCircle
          size={28}
          className="animate-spin text-foreground-secondary"
          aria-label={t("Loading")}
        />
      </div>
    );
  }
  const chatOffered = page.status !== "pending" && page.status !== "processing";
  return (
    <div
      data-page="NotePage"
      data-note-status={page.status}
      className="flex h-full min-h-0 flex-col"
    >
      <NoteTopBar page={page} menu={menu} media={media} />
      <LabelsRow noteId={id} />
      <MeetingRow linked={linked} />
      <div className="min-h-0 flex-1 overflow-y-auto" data-testid="note-body">
        {page.activeTab === "capture" && <NoteCaptureTab page={page} media={media} />}
        {page.activeTab === "recall" && <RecallTab page={page} actions={actions} />}
        {page.activeTab === "action" && (
          <ActionTab taskList={page.taskList} onOpen={(task) => setShownTaskId(task.id)} />
        )}
      </div>
      {chatOffered && (
        <>
          <NoteChatBar ask={ask} onOpen={() => page.setChatOpen(true)} />
          <NoteChatPanel
            open={page.chatOpen}
            onClose={() => page.setChatOpen(false)}
            ask={ask}
            onOpen={() => page.setChatOpen(true)}
          />
        </>
      )}
      <NoteDialogs
        page={page}
        actions={actions}
        menu={menu}
        linked={linked}
        shownTask={shownTask}
        onCloseTask={() => setShownTaskId(null)}
      />
      <NoteMediaDialogs media={media} />
    </div>
  );
}
