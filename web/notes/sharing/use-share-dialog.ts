// The share dialog's state and actions: loading (or creating) the note's share, the pending
// entries, inviting, removing, the access mode, the recent invitees and the meeting's attendees.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { CalendarAttendee, CalendarEvent } from "../../account/calendar-event";
import { calendarService } from "../../account/integrations/calendar-service";
import { serviceClient } from "../../platform/service/client";
import {
  addEntries,
  attendeeEntries,
  recentAddresses,
  splitPending,
  type AccessMode,
  type NoteShare,
  type Participant,
} from "./share-model";
import {
  lookupParticipants,
  readOwnShares,
  readShare,
  removeInvitee,
  saveShare,
  type ShareAnswer,
} from "./share-service";

export const LOAD_FAILED_TEXT = "Couldn't load the share.";
export const MODE_FAILED_TEXT = "Couldn't change the access mode.";
export const NOT_FOUND_TEXT = "No Velka account found for {{names}}.";

export interface ShareDialogOptions {
  noteId: string;
  attendees?: CalendarAttendee[];
  prefillAttendees?: boolean;
}

/** What the dialog shows under the input: a text key with its values. */
export interface ShareMessage {
  key: string;
  values?: Record<string, string>;
}

export function useShareDialog({ noteId, attendees: given, prefillAttendees }: ShareDialogOptions) {
  const [loading, setLoading] = useState(true);
  const [loadFailed, setLoadFailed] = useState(false);
  const [share, setShare] = useState<NoteShare | null>(null);
  const [accessMode, setAccessMode] = useState<AccessMode>("only_invited");
  const [pending, setPending] = useState<string[]>([]);
  const [includeTranscript, setIncludeTranscript] = useState(false);
  const [participants, setParticipants] = useState(new Map<string, Participant>());
  const [recent, setRecent] = useState<Participant[]>([]);
  const [ownerEmail, setOwnerEmail] = useState<string | null>(null);
  const [linkedAttendees, setLinkedAttendees] = useState<CalendarAttendee[]>([]);
  const [message, setMessage] = useState<ShareMessage | null>(null);
  const [sending, setSending] = useState(false);
  const [loadRound, setLoadRound] = useState(0);
  const prefilled = useRef(false);
  const attendees = given ?? linkedAttendees;

  const lookUp = useCallback(async (emails: readonly string[]) => {
    const found = await lookupParticipants(emails);
    if (found) setParticipants((known) => new Map([...known, ...found]));
  }, []);

  const loadRecent = useCallback(async () => {
    const { data } = await serviceClient.auth.getSession();
    const user = data.session?.user;
    if (!user?.id) return;
    const shares = await readOwnShares(user.id);
    if (!shares) return;
    const addresses = recentAddresses(shares, user.email ?? null);
    if (addresses.length === 0) return setRecent([]);
    const names = (await lookupParticipants(addresses)) ?? new Map<string, Participant>();
    setRecent(addresses.map((email) => ({ ...names.get(email), email })));
  }, []);

  const take = useCallback(
    (answer: ShareAnswer, withMode: boolean) => {
      if (!answer.ok || !answer.share) return;
      setShare(answer.share);
      if (withMode) setAccessMode(answer.share.access_mode);
      void lookUp(answer.share.invited_emails);
    },
    [lookUp],
  );

  useEffect(() => {
    let live = true;
    void (async () => {
      setLoading(true);
      setLoadFailed(false);
      const { data } = await serviceClient.auth.getSession();
      const email = data.session?.user.email;
      if (email && live) {
        setOwnerEmail(email.toLowerCase());
        void lookUp([email]);
      }
      if (!data.session) return live && setLoading(false);
      void loadRecent();
      const read = await readShare(noteId);
      if (!live) return;
      if (!read.ok) {
        setLoadFailed(true);
      } else if (read.share) {
        take(read, true);
      } else {
        const created = await saveShare({ note_id: noteId, access_mode: "only_invited" });
        if (live) take(created, true);
      }
      if (live) setLoading(false);
    })();
    return () => {
      live = false;
    };
  }, [noteId, loadRound, lookUp, loadRecent, take]);

  useEffect(() => {
    if (given !== undefined) return;
    let live = true;
    calendarService
      .getLinkedEvents(noteId)
      .then((events) => live && setLinkedAttendees(events[0]?.attendees ?? []))
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [noteId, given]);

  const invited = useMemo(() => share?.invited_emails ?? [], [share]);

  const addAttendees = useCallback(
    (list: readonly CalendarAttendee[]) =>
      setPending((now) => [...now, ...attendeeEntries(list, now, invited, ownerEmail)]),
    [invited, ownerEmail],
  );

  useEffect(() => {
    if (!prefillAttendees || loading || prefilled.current || attendees.length === 0) return;
    prefilled.current = true;
    addAttendees(attendees);
  }, [prefillAttendees, loading, attendees, addAttendees]);

  const addTexts = (texts: readonly string[]) => setPending((now) => addEntries(now, texts));
  const removePending = (entry: string) => setPending((now) => now.filter((e) => e !== entry));
  const removeLastPending = () => setPending((now) => now.slice(0, -1));
  const addRecent = (email: string) =>
    setPending((now) => (now.includes(email.toLowerCase()) ? now : [...now, email.toLowerCase()]));

  async function invite(): Promise<boolean> {
    if (pending.length === 0 && !share) return false;
    setSending(true);
    setMessage(null);
    try {
      const answer = await saveShare({
        note_id: noteId,
        access_mode: accessMode,
        ...splitPending(pending),
        ...(includeTranscript ? { include_content: "transcript" as const } : {}),
      });
      if (!answer.ok || !answer.share) return false;
      take(answer, false);
      void loadRecent();
      const missing = answer.notFoundUsernames;
      setPending((now) => now.filter((entry) => missing.includes(entry)));
      if (missing.length > 0) {
        setMessage({
          key: NOT_FOUND_TEXT,
          values: { names: missing.map((name) => `@${name}`).join(", ") },
        });
      }
      return true;
    } finally {
      setSending(false);
    }
  }

  async function remove(email: string) {
    const answer = await removeInvitee(noteId, email);
    if (answer.ok && answer.share) {
      take(answer, false);
      void loadRecent();
    }
  }

  async function changeMode(mode: AccessMode) {
    setAccessMode(mode);
    if (!share) return;
    const answer = await saveShare({ note_id: noteId, access_mode: mode });
    if (answer.ok && answer.share) {
      take(answer, true);
    } else {
      setAccessMode(share.access_mode);
      setMessage({ key: MODE_FAILED_TEXT });
    }
  }

  async function linkMeeting(event: CalendarEvent) {
    const linked = await calendarService.getLinkedEvents(noteId).catch(() => []);
    for (const other of linked) {
      if (other.id !== event.id) await calendarService.unlinkNoteFromEvent(noteId, other.id);
    }
    await calendarService.linkNoteToEvent(noteId, event.id);
    const list = event.attendees ?? [];
    setLinkedAttendees(list);
    addAttendees(list);
  }

  return {
    loading,
    loadFailed,
    retryLoad: () => setLoadRound((round) => round + 1),
    share,
    invited,
    accessMode,
    pending,
    includeTranscript,
    setIncludeTranscript,
    participants,
    recent,
    ownerEmail,
    attendees,
    message,
    sending,
    addTexts,
    removePending,
    removeLastPending,
    addRecent,
    addAttendees: () => addAttendees(attendees),
    invite,
    remove,
    changeMode,
    linkMeeting,
  };
}
