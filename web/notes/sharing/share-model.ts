// The share dialog's rules without the page: pending entries, shown names, attendee addresses,
// the recent invitees and the share link.
import type { CalendarAttendee } from "../../account/calendar-event";
import { WEB_APP_URL } from "../../platform/service/settings";

export type AccessMode = "only_invited" | "anyone_with_link";

export const ACCESS_MODE_TEXT: Record<AccessMode, string> = {
  only_invited: "Only people invited",
  anyone_with_link: "Anyone with the link",
};

export const MAX_RECENT_INVITEES = 8;

/** A share as "share-note" answers it. */
export interface NoteShare {
  share_token?: string | null;
  access_mode: AccessMode;
  invited_emails: string[];
  owner_id?: string;
  updated_at?: string | null;
}

export interface Participant {
  email: string;
  display_name?: string | null;
  username?: string | null;
}

/** An entry from typed text: trimmed, lower-case, a leading "@" removed (a user name). Empty when
 *  nothing is left. */
export function pendingEntry(text: string): string {
  const entry = text.trim().toLowerCase();
  return entry.startsWith("@") ? entry.slice(1) : entry;
}

/** `pending` with each text's entry appended unless empty or already there. */
export function addEntries(pending: readonly string[], texts: readonly string[]): string[] {
  const next = [...pending];
  for (const text of texts) {
    const entry = pendingEntry(text);
    if (entry && !next.includes(entry)) next.push(entry);
  }
  return next;
}

/** Pasted text split at commas, semicolons and white space. */
export function pastedPieces(text: string): string[] {
  return text.split(/[,;\s]+/).filter(Boolean);
}

export const isEmailEntry = (entry: string) => entry.includes("@");

/** How a pending entry's chip reads: an address as it is, a user name with "@". */
export const entryLabel = (entry: string) => (isEmailEntry(entry) ? entry : `@${entry}`);

/** The pending entries split into addresses and user names, each in pending order. */
export function splitPending(pending: readonly string[]) {
  return {
    emails: pending.filter(isEmailEntry),
    usernames: pending.filter((entry) => !isEmailEntry(entry)),
  };
}

/** A person's shown name: the display name, else "@" and the user name, else the address. */
export function shownName(email: string, participant?: Omit<Participant, "email">): string {
  const displayName = participant?.display_name?.trim();
  if (displayName) return displayName;
  const username = participant?.username?.trim();
  return username ? `@${username}` : email;
}

/** The avatar's letter: the shown name's first character without a leading "@", upper-case. */
export function avatarInitial(name: string): string {
  return name.replace(/^@/, "").charAt(0).toUpperCase();
}

/** An attendee's address in either calendar format, trimmed and lower-case ("" when none). */
export function attendeeAddress(attendee: CalendarAttendee): string {
  return (attendee.email ?? attendee.emailAddress?.address ?? "").trim().toLowerCase();
}

/** The attendees' addresses to append: not empty, not pending, not invited, not the owner's. */
export function attendeeEntries(
  attendees: readonly CalendarAttendee[],
  pending: readonly string[],
  invited: readonly string[],
  ownerEmail: string | null,
): string[] {
  const taken = new Set([...pending, ...invited.map((email) => email.toLowerCase())]);
  if (ownerEmail) taken.add(ownerEmail.toLowerCase());
  const added: string[] = [];
  for (const address of attendees.map(attendeeAddress)) {
    if (address && !taken.has(address)) {
      taken.add(address);
      added.push(address);
    }
  }
  return added;
}

/** Up to 8 addresses from the user's shares (newest first), without the owner's or repeats. */
export function recentAddresses(
  shares: ReadonlyArray<{ invited_emails: string[] | null }>,
  ownerEmail: string | null,
): string[] {
  const owner = ownerEmail?.toLowerCase();
  const taken: string[] = [];
  for (const share of shares) {
    for (const raw of share.invited_emails ?? []) {
      const address = raw.trim().toLowerCase();
      if (!address || address === owner || taken.includes(address)) continue;
      taken.push(address);
      if (taken.length === MAX_RECENT_INVITEES) return taken;
    }
  }
  return taken;
}

/** The recent invitees the strip offers: not pending, not invited and not the owner. */
export function offeredRecent(
  recent: readonly Participant[],
  pending: readonly string[],
  invited: readonly string[],
  ownerEmail: string | null,
): Participant[] {
  const hidden = new Set(
    [...pending, ...invited, ownerEmail ?? ""].map((email) => email.toLowerCase()),
  );
  return recent.filter((person) => !hidden.has(person.email.toLowerCase()));
}

/** The names in "No Velka account found for {{names}}.": each with "@", joined by ", ". */
export const notFoundNames = (usernames: readonly string[]) =>
  usernames.map((name) => `@${name}`).join(", ");

/** The address that opens a shared note in the hosted web application. */
export function shareLink(token: string, webAppUrl = WEB_APP_URL): string {
  return `${webAppUrl}/shared/${encodeURIComponent(token)}`;
}
