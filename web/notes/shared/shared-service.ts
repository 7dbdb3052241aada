// The shared-notes pages' hosted calls: the shares inviting the user, the owners' names, one share
// read by its token, whether the user already added it, and adding it.
import { serviceClient } from "../../platform/service/client";
import { functionErrorText } from "../../platform/service";
import { SERVICE_PUBLIC_KEY, SERVICE_URL } from "../../platform/service/settings";
import { ACCESS_RESTRICTED, type SharedNotePayload, type SharedNoteRow } from "./shared-model";

interface ShareSelectRow {
  share_token: string;
  note_id: string;
  owner_id: string;
  created_at: string | null;
  notes: { title: string | null } | null;
}

/** Names by user id; empty on a failure. */
export async function displayNames(userIds: readonly string[]): Promise<Map<string, string>> {
  const names = new Map<string, string>();
  if (userIds.length === 0) return names;
  try {
    const { data, error } = await serviceClient.rpc("get_display_names", {
      user_ids: [...userIds],
    });
    if (error || !Array.isArray(data)) return names;
    for (const row of data as Array<{ user_id: string; display_name: string | null }>) {
      if (row.display_name) names.set(row.user_id, row.display_name);
    }
  } catch {
    // No names: the rows show none.
  }
  return names;
}

/** The shares inviting the user's address, newest first, with their owners' names; null when
 *  the user has no address (the list stays as it is), empty on a failure. */
export async function loadSharedRows(): Promise<SharedNoteRow[] | null> {
  const { data: auth } = await serviceClient.auth.getUser();
  const email = auth.user?.email;
  if (!email) return null;
  const { data, error } = await serviceClient
    .from("note_shares")
    .select("share_token, note_id, owner_id, created_at, notes(title)")
    .contains("invited_emails", [email.toLowerCase()])
    .order("created_at", { ascending: false });
  if (error || !data || data.length === 0) return [];
  const rows = data as unknown as ShareSelectRow[];
  const names = await displayNames([...new Set(rows.map((row) => row.owner_id))]);
  return rows.map((row) => ({
    share_token: row.share_token,
    note_id: row.note_id,
    owner_id: row.owner_id,
    title: row.notes?.title ?? null,
    created_at: row.created_at,
    owner_display_name: names.get(row.owner_id) ?? null,
  }));
}

export type SharedNoteAnswer =
  { ok: true; payload: SharedNotePayload } | { ok: false; error: string };

/** The share behind `token`, read with a plain GET; a refusal answers its text, and no
 *  connection or an answer that is not JSON "Failed to load shared note". */
export async function fetchSharedNote(token: string): Promise<SharedNoteAnswer> {
  try {
    const { data } = await serviceClient.auth.getSession();
    const headers: Record<string, string> = { apikey: SERVICE_PUBLIC_KEY };
    const accessToken = data.session?.access_token;
    if (accessToken) headers.Authorization = `Bearer ${accessToken}`;
    const query = new URLSearchParams({ token });
    const response = await fetch(`${SERVICE_URL}/functions/v1/get-shared-note?${query}`, {
      headers,
    });
    const answer = (await response.json()) as Record<string, unknown> | null;
    if (typeof answer !== "object" || answer === null) throw new Error("Not a JSON object");
    if (!response.ok) {
      if (answer.access_denied === true) return { ok: false, error: ACCESS_RESTRICTED };
      const error =
        typeof answer.error === "string" && answer.error ? answer.error : "Failed to load note";
      return { ok: false, error };
    }
    return { ok: true, payload: answer as unknown as SharedNotePayload };
  } catch {
    return { ok: false, error: "Failed to load shared note" };
  }
}

/** Whether the user has a note added from `noteId`; false on a failure or when signed out. */
export async function alreadyAdded(noteId: string): Promise<boolean> {
  try {
    const { data: auth } = await serviceClient.auth.getUser();
    if (!auth.user) return false;
    const { data } = await serviceClient
      .from("notes")
      .select("id")
      .eq("user_id", auth.user.id)
      .eq("source_note_id", noteId)
      .maybeSingle();
    return Boolean(data);
  } catch {
    return false;
  }
}

export type ImportAnswer = { ok: true } | { ok: false; message: string | null };

/** Adds a copy of the share to the user's notes; a failure answers its own message, if any. */
export async function importSharedNote(token: string): Promise<ImportAnswer> {
  try {
    const { error } = await serviceClient.functions.invoke("import-shared-note", {
      body: { token },
    });
    if (!error) return { ok: true };
    return { ok: false, message: (await functionErrorText(error)) || null };
  } catch (error) {
    return { ok: false, message: error instanceof Error ? error.message || null : null };
  }
}
