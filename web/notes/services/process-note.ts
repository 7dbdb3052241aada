// Asks the hosted service to process a note, or to transcribe it again from its audio, by a plain
// POST with the session's token. Resolves once the service has accepted; the note's status then
// moves on through its realtime channel.
import { serviceClient } from "../../platform/service/client";
import { SERVICE_PUBLIC_KEY, SERVICE_URL } from "../../platform/service/settings";

/** The refusal's own `error` text, else "process-note failed ({status})". */
async function refusalMessage(response: Response): Promise<string> {
  let body: unknown;
  try {
    body = await response.json();
  } catch {
    body = { error: response.statusText };
  }
  const error = body instanceof Object && "error" in body ? body.error : undefined;
  return typeof error === "string" && error !== ""
    ? error
    : `process-note failed (${response.status})`;
}

export async function processNote(noteId: string, force = false): Promise<void> {
  const { data } = await serviceClient.auth.getSession();
  const token = data.session?.access_token;
  if (!token) throw new Error("Not authenticated");
  const response = await fetch(`${SERVICE_URL}/functions/v1/process-note`, {
    method: "POST",
    headers: {
      "Authorization": `Bearer ${token}`,
      "apikey": SERVICE_PUBLIC_KEY,
      "Content-Type": "application/json",
    },
    body: JSON.stringify(force ? { noteId, force_retranscribe: true } : { noteId }),
  });
  if (!response.ok) throw new Error(await refusalMessage(response));
}
