// The share dialog's service calls: the "share-note" function, the participant names and the
// user's earlier shares. Failures come back as values; nothing here throws.
import { serviceClient } from "../../platform/service/client";
import { SERVICE_PUBLIC_KEY, SERVICE_URL } from "../../platform/service/settings";
import type { AccessMode, NoteShare, Participant } from "./share-model";

const SHARE_NOTE_URL = `${SERVICE_URL}/functions/v1/share-note`;
const RECENT_SHARES_LIMIT = 100;

export type ShareAnswer =
  { ok: true; share: NoteShare | null; notFoundUsernames: string[] } | { ok: false };

export interface ShareRequest {
  note_id: string;
  access_mode?: AccessMode;
  emails?: string[];
  usernames?: string[];
  include_content?: "transcript";
}

async function accessToken(): Promise<string | null> {
  const { data } = await serviceClient.auth.getSession();
  return data.session?.access_token ?? null;
}

/** One request to "share-note"; a failure status, no answer or no session is `{ ok: false }`. */
async function callShareNote(
  method: "GET" | "POST" | "DELETE",
  query: URLSearchParams | null,
  body: object | null,
): Promise<ShareAnswer> {
  try {
    const token = await accessToken();
    if (!token) return { ok: false };
    const headers: Record<string, string> = {
      Authorization: `Bearer ${token}`,
      apikey: SERVICE_PUBLIC_KEY,
    };
    if (body) headers["Content-Type"] = "application/json";
    const response = await fetch(query ? `${SHARE_NOTE_URL}?${query}` : SHARE_NOTE_URL, {
      method,
      headers,
      body: body ? JSON.stringify(body) : undefined,
    });
    if (!response.ok) return { ok: false };
    const answer = (await response.json()) as {
      share?: NoteShare | null;
      not_found_usernames?: string[];
    } | null;
    return {
      ok: true,
      share: answer?.share ?? null,
      notFoundUsernames: answer?.not_found_usernames ?? [],
    };
  } catch {
    return { ok: false };
  }
}

/** The note's share (null when it has none). */
export const readShare = (noteId: string) =>
  callShareNote("GET", new URLSearchParams({ note_id: noteId }), null);

/** Creates the share, changes its mode or invites people; empty lists are left out. */
export function saveShare(request: ShareRequest) {
  const body: ShareRequest = { ...request };
  if (!body.emails?.length) delete body.emails;
  if (!body.usernames?.length) delete body.usernames;
  return callShareNote("POST", null, body);
}

export const removeInvitee = (noteId: string, email: string) =>
  callShareNote("DELETE", null, { note_id: noteId, email });

/** Names for addresses, keyed by lower-case address; null on an error or an empty answer. */
export async function lookupParticipants(
  emails: readonly string[],
): Promise<Map<string, Participant> | null> {
  const asked = [...new Set(emails.map((email) => email.trim().toLowerCase()).filter(Boolean))];
  if (asked.length === 0) return null;
  const { data, error } = await serviceClient.rpc("get_share_participants", { emails: asked });
  const rows = (data as Participant[] | null) ?? [];
  if (error || rows.length === 0) return null;
  return new Map(rows.map((row) => [row.email.toLowerCase(), row]));
}

/** The user's shares, newest first (at most 100), for the recent invitees; null on an error. */
export async function readOwnShares(
  ownerId: string,
): Promise<Array<{ invited_emails: string[] | null }> | null> {
  const { data, error } = await serviceClient
    .from("note_shares")
    .select("invited_emails, updated_at")
    .eq("owner_id", ownerId)
    .order("updated_at", { ascending: false, nullsFirst: false })
    .limit(RECENT_SHARES_LIMIT);
  return error ? null : ((data as Array<{ invited_emails: string[] | null }>) ?? []);
}
