// Test support: clients of a stand-in signed in as one of its users.
import {
  createClient,
  type SupabaseClient,
  type SupabaseClientOptions,
} from "@supabase/supabase-js";
import type { Standin } from "../server";

/** The password every test user is given. */
export const PASSWORD = "secret-pass";

/** A client of `standin` signed in as `email` with the test password, keeping its session to
 *  itself; `options` add to the client's own (a realtime transport, a fetch). */
export async function signedInClient(
  standin: Standin,
  email: string,
  options: Omit<SupabaseClientOptions<"public">, "auth"> = {},
): Promise<SupabaseClient> {
  const client = createClient(standin.url, standin.anonKey, {
    ...options,
    auth: { persistSession: false, autoRefreshToken: false, storageKey: `standin-${email}` },
  });
  const { error } = await client.auth.signInWithPassword({ email, password: PASSWORD });
  if (error) throw error;
  return client;
}
