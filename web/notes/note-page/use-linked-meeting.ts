// The note's linked meeting: read when the note opens, linked and unlinked through the meeting
// chip. A refused link or unlink puts the old meeting back and says so.
import { useCallback, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import type { CalendarEvent } from "../../account/calendar-event";
import { calendarService } from "../../account/integrations/calendar-service";
import { useToast } from "../../platform/providers/ToastProvider";
import { linkedMeeting } from "./attendees";

export const LINK_FAILED = "Couldn't link the meeting.";
export const UNLINK_FAILED = "Couldn't unlink the meeting.";

export function useLinkedMeeting(noteId: string, noteReady: boolean) {
  const { t } = useTranslation();
  const toast = useToast();
  const [meeting, setMeeting] = useState<CalendarEvent | null>(null);
  const [askShare, setAskShare] = useState(false);
  const [shownNoteId, setShownNoteId] = useState(noteId);
  if (shownNoteId !== noteId) {
    setShownNoteId(noteId);
    setMeeting(null);
  }

  useEffect(() => {
    let current = true;
    void calendarService
      .getLinkedEvents(noteId)
      .then((events) => current && setMeeting(events[0] ? linkedMeeting(events[0]) : null))
      .catch(() => undefined);
    return () => {
      current = false;
    };
  }, [noteId]);

  const link = useCallback(
    async (event: CalendarEvent) => {
      const previous = meeting;
      setMeeting({ ...event, attendees: event.attendees ?? [] });
      const unlinked = previous
        ? !(await calendarService.unlinkNoteFromEvent(noteId, previous.id)).error
        : false;
      const { error } = await calendarService.linkNoteToEvent(noteId, event.id);
      if (error) {
        if (unlinked) await calendarService.linkNoteToEvent(noteId, previous!.id);
        setMeeting(previous);
        toast.error(t(LINK_FAILED));
        return;
      }
      if (noteReady) setAskShare(true);
    },
    [meeting, noteId, noteReady, toast, t],
  );

  const unlink = useCallback(async () => {
    const previous = meeting;
    if (!previous) return;
    setMeeting(null);
    const { error } = await calendarService.unlinkNoteFromEvent(noteId, previous.id);
    if (error) {
      setMeeting(previous);
      toast.error(t(UNLINK_FAILED));
    }
  }, [meeting, noteId, toast, t]);

  return { meeting, setMeeting, link, unlink, askShare, setAskShare };
}

export type LinkedMeeting = ReturnType<typeof useLinkedMeeting>;
