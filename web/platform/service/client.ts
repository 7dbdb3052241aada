// The page's one hosted-service client. In the main window it keeps the session in local storage
// and refreshes it; in an overlay window it starts signed out and keeps nothing.
import {
  createClient,
  processLock,
  type Session,
  type SupabaseClient,
  type User,
} from "@supabase/supabase-js";
import { isOverlayWindow } from "../windows/desktop-runtime";
import { memoryAuthStorage } from "./memory-auth-storage";
import { refreshGuardFetch } from "./refresh-guard";
import { SERVICE_PUBLIC_KEY, SERVICE_URL } from "./settings";

export type ServiceClient = SupabaseClient;

declare global {
  var __velkaSupabaseV2: ServiceClient | undefined;
}

const overlay = isOverlayWindow();

/** Where the client keeps the session: its own default key, named so that the page can reach the
 *  PKCE verifier the client keeps beside it ("-code-verifier"). */
export const SESSION_STORAGE_KEY = `sb-${new URL(SERVICE_URL).hostname.split(".")[0]}-auth-token`;

export function createServiceClient(): ServiceClient {
  return createClient(SERVICE_URL, SERVICE_PUBLIC_KEY, {
    global: { fetch: refreshGuardFetch },
    auth: {
      autoRefreshToken: !overlay,
      persistSession: !overlay,
      detectSessionInUrl: !overlay,
      storage: overlay ? memoryAuthStorage : undefined,
      storageKey: SESSION_STORAGE_KEY,
      lock: processLock,
      // A browser sign-in returns a code that only this page's verifier can redeem.
      flowType: "pkce",
    },
  });
}

function stopEarlierClient(): void {
  const earlier = globalThis.__velkaSupabaseV2;
  if (!earlier) return;
  try {
    earlier.auth.stopAutoRefresh().catch(() => undefined);
  } catch {
    // The new client is created all the same.
  }
}

stopEarlierClient();
export const serviceClient: ServiceClient = createServiceClient();
globalThis.__velkaSupabaseV2 = serviceClient;

/** The user of the stored session, or null. */
export async function getCurrentUser(): Promise<User | null> {
  const { data } = await serviceClient.auth.getSession();
  return data.session?.user ?? null;
}

function isStoredSession(value: unknown): value is Session {
  if (typeof value !== "object" || value === null) return false;
  const { access_token, refresh_token, user } = value as Record<string, unknown>;
  return (
    typeof access_token === "string" &&
    typeof refresh_token === "string" &&
    typeof user === "object" &&
    user !== null &&
    typeof (user as Record<string, unknown>).id === "string"
  );
}

/** The session the main window's client keeps in storage, or null. The client drops a session the
 *  service refused; one whose restore could not reach the service stays here, reported as none,
 *  until a later refresh renews it. */
export function keptSession(): Session | null {
  if (overlay) return null;
  try {
    const value: unknown = JSON.parse(window.localStorage.getItem(SESSION_STORAGE_KEY) ?? "null");
    return isStoredSession(value) ? value : null;
  } catch {
    return null;
  }
}
