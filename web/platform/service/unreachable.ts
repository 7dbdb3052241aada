// A request that never reached the hosted service (no network, the service's address unknown or
// down): one text in the user's words, never the web engine's own.
import { isAuthRetryableFetchError } from "@supabase/supabase-js";

export const SERVICE_UNREACHABLE_TEXT =
  "Can't reach the velka service. Check your connection and try again.";

/** What a direct call to the service throws when its request fails at the network. */
export class ServiceUnreachableError extends Error {
  constructor(cause: unknown) {
    super(SERVICE_UNREACHABLE_TEXT, { cause });
    this.name = "ServiceUnreachableError";
  }
}

/** True for a failure of the network rather than an answer of the service: a direct call's, or
 *  the auth client's (which also counts a gateway's 502, 503 and 504 answers). */
export function isServiceUnreachable(failure: unknown): boolean {
  return failure instanceof ServiceUnreachableError || isAuthRetryableFetchError(failure);
}
