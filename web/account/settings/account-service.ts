// The signed-in user's account at the hosted service: its deletion.
import { functionErrorText, serviceClient } from "../../platform/service";

export const accountService = {
  /** Deletes the account, then signs out; on a failure the user stays signed in. */
  async deleteAccount(): Promise<{ error: Error | null }> {
    const { error } = await serviceClient.functions.invoke("delete-account");
    if (error) return { error: new Error(await functionErrorText(error)) };
    await serviceClient.auth.signOut();
    return { error: null };
  },
};
