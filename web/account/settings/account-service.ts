// The signed-in user's account at the hosted service: its deletion.
import { serviceClient } from "../../platform/service";

export const accountService = {
  /** Deletes the account, then signs out; on a failure the user stays signed in. */
  async deleteAccount(): Promise<{ error: Error | null }> {
    const { error } = await serviceClient.functions.invoke("delete-account");
    if (error) return { error: new Error(await functionErrorText(error)) };
    await serviceClient.auth.signOut();
    return { error: null };
  },
};

/** The function's own "error" text when its answer carries one, else the client's message. */
async function functionErrorText(error: Error & { context?: unknown }): Promise<string> {
  const answer = error.context;
  if (answer instanceof Response) {
    const body = (await answer.json().catch(() => null)) as { error?: unknown } | null;
    if (typeof body?.error === "string" && body.error) return body.error;
  }
  return error.message;
}
