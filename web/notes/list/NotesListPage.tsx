// The home page: the notes feed grouped by day under its header, with the auto-start card, the
// recordings waiting for their upload, the upcoming meetings and the dialogs over it.
import { LoaderCircle } from "lucide-react";
import { useCallback, useState } from "react";
import { useTranslation } from "react-i18next";
import { buttonClass } from "../../platform/ui/classes";
import { ContentSpinner } from "../../platform/ui/Spinner";
import { AutoStartNudge } from "../../recording/meetings/AutoStartNudge";
import { NoteDayGroups } from "./NoteDayGroups";
import { PendingUploadsSection } from "./pending/PendingUploadsSection";
import { NotesEmptyState } from "./NotesEmptyState";
import { NotesListDialogs } from "./NotesListDialogs";
import { NotesListHeader } from "./NotesListHeader";
import { UpcomingMeetings } from "./UpcomingMeetings";
import { useNotesListPage, type NotesListPageState } from "./use-notes-list-page";

function ListBody({
  page,
  scrollArea,
}: {
  page: NotesListPageState;
  scrollArea: HTMLElement | null;
}) {
  const { feed, recording } = page;
  const { endMarkerRef } = feed;
  const now = new Date();
  const pendingShown = feed.viewMode === "active" && feed.visiblePendingRows.length > 0;
  // While filters hide every loaded note, the next pages are read until one shows or none remain.
  const pagesRemain = feed.hasMore && feed.searchResults === null;
  if (feed.dayGroups.length === 0 && !pendingShown && !pagesRemain) {
    return <NotesEmptyState page={page} />;
  }
  return (
    <>
      {pendingShown && (
        <div className="px-2 pb-3">
          <PendingUploadsSection
            rows={feed.visiblePendingRows}
            onRowsChanged={() => feed.store.reloadPendingRows()}
          />
        </div>
      )}
      <UpcomingMeetings
        events={feed.upcomingEvents}
        hasCalendar={feed.hasCalendar}
        now={now}
        onOpenEvent={recording.openOverlayWithEvent}
      />
      <NoteDayGroups page={page} scrollArea={scrollArea} />
      <div ref={endMarkerRef} className="h-px" aria-hidden="true" />
      {feed.loadingMore && (
        <div className="flex justify-center py-4" role="status" aria-label="Loading">
          <LoaderCircle size={20} className="animate-spin text-foreground-secondary" />
        </div>
      )}
    </>
  );
}

/** The signed-in user could not be read: nothing can load until it is read again. */
function UserReadFailed({ onRetry }: { onRetry: () => void }) {
  const { t } = useTranslation();
  return (
    <section
      data-page="NotesListPage"
      className="flex h-full flex-col items-center justify-center gap-3 px-6 text-center"
    >
      <p role="alert" className="text-sm text-error">
        {t("Couldn't load your notes.")}
      </p>
      <button type="button" className={buttonClass({ size: "sm" })} onClick={onRetry}>
        {t("Retry")}
      </button>
    </section>
  );
}

export function NotesListPage() {
  const page = useNotesListPage();
  const { feed } = page;
  const { scrollAreaRef, onScroll } = feed;
  const [scrollArea, setScrollArea] = useState<HTMLElement | null>(null);
  const attachScrollArea = useCallback(
    (element: HTMLElement | null) => {
      scrollAreaRef(element);
      setScrollArea(element);
    },
    [scrollAreaRef],
  );
  if (feed.userReadFailed) return <UserReadFailed onRetry={() => void feed.store.retryStart()} />;
  if (feed.loading) {
    return (
      <section data-page="NotesListPage" className="h-full">
        <ContentSpinner />
      </section>
    );
  }
  return (
    <section data-page="NotesListPage" className="flex h-full min-h-0 flex-col">
      <NotesListHeader page={page} />
      {/* The list keeps what shows in place itself when rows above the view change height: the
          engine's own scroll anchoring, where it has one, would move it twice. */}
      <div
        ref={attachScrollArea}
        onScroll={onScroll}
        className="min-h-0 flex-1 overflow-y-auto pb-24 [overflow-anchor:none]"
        data-testid="notes-scroll"
      >
        <AutoStartNudge />
        <ListBody page={page} scrollArea={scrollArea} />
      </div>
      <NotesListDialogs page={page} />
    </section>
  );
}
