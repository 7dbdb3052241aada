// Test support: clients of a stand-in signed in as one of its users.
import {
  createClient,
  type SupabaseClient,
  type SupabaseClientOptions,
} from "@supabase/supabase-js";
import type { Standin } from "../server";

/** The password every test user is given. */
export const PASSWORD = "secret-pass";

/** The two users most tests seed: ada@example.com and bob@example.com. */
export const ADA = "aaaaaaaa-0000-4000-8000-000000000001";
export const BOB = "bbbbbbbb-0000-4000-8000-000000000002";

/** Adds Ada and Bob to `standin`, with the test password. */
export function addAdaAndBob(standin: Standin): void {
  standin.control.addUser({ id: ADA, email: "ada@example.com", password: PASSWORD });
  standin.control.addUser({ id: BOB, email: "bob@example.com", password: PASSWORD });
}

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
