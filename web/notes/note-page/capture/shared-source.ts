// The share behind a note added from a shared note. The service client is loaded on the first
// look-up, so that the Capture tab's code does not pull it in.

/** The share token of the original note, or none (no share, no token, or a failed read). */
export async function sharedSourceToken(sourceNoteId: string): Promise<string | null> {
  const { serviceClient } = await import("../../../platform/service/client");
  const { data, error } = await serviceClient
    .from("note_shares")
    .select("share_token")
    .eq("note_id", sourceNoteId)
    .limit(1)
    .maybeSingle<{ share_token: string | null }>();
  if (error) return null;
  return data?.share_token || null;
}
