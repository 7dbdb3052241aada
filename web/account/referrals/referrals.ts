// The user's invite link and referral credit from the hosted "referral-code" function, and how
// the page writes amounts and the text it shares.
import { serviceClient } from "../../platform/service/client";
import { WEB_APP_URL } from "../../platform/service/settings";

export interface ReferralInfo {
  link?: string | null;
  pending_cents?: number | null;
  available_cents?: number | null;
}

/** Where the credit is spent: the maker's web app. */
export const REFERRAL_WEB_PAGE = `${WEB_APP_URL}/settings/invite`;

/** How long the page waits for the link before it says it could not be made. */
export const REFERRAL_WAIT_MS = 15_000;

/** The answer, or null when the call failed, answered nothing or took longer than
 *  `REFERRAL_WAIT_MS`. */
export async function fetchReferralInfo(): Promise<ReferralInfo | null> {
  const { data, error } = await serviceClient.functions.invoke<ReferralInfo>("referral-code", {
    method: "POST",
    timeout: REFERRAL_WAIT_MS,
  });
  return error || !data ? null : data;
}

/** "$" and the amount in dollars with two decimals, whatever the locale: 1500 gives "$15.00". */
export function formatCents(cents: number | null | undefined): string {
  return `$${((cents ?? 0) / 100).toFixed(2)}`;
}

/** Offers the text to the web view's share sheet; false when there is none or the user or the
 *  sheet gave up. */
export async function shareThroughSheet(text: string): Promise<boolean> {
  if (typeof navigator.share !== "function") return false;
  try {
    await navigator.share({ text });
    return true;
  } catch {
    return false;
  }
}
