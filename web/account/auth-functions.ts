// The hosted auth functions the sign-in page calls itself: sign-up and password-reset codes. They
// take the public client key alone; no user session travels with them.
import { SERVICE_PUBLIC_KEY, SERVICE_URL, ServiceUnreachableError } from "../platform/service";

export const CODE_LENGTH = 6;

/** POSTs `body` to the named function; a status outside 200-299 throws the answer's "error". A
 *  request that fails at the network throws `ServiceUnreachableError`, an answer that is not JSON
 *  an error without text; the cause of either goes to the log. */
export async function callAuthFunction(
  name: "auth-send-otp" | "auth-verify-otp",
  body: Record<string, string>,
): Promise<void> {
  let response: Response;
  try {
    response = await fetch(`${SERVICE_URL}/functions/v1/${name}`, {
      method: "POST",
      headers: { "Content-Type": "application/json", "apikey": SERVICE_PUBLIC_KEY },
      body: JSON.stringify(body),
    });
  } catch (cause) {
    console.warn(`[auth] ${name} did not reach the service:`, cause);
    throw new ServiceUnreachableError(cause);
  }
  let answer: { error?: unknown } | null;
  try {
    answer = (await response.json()) as { error?: unknown } | null;
  } catch (cause) {
    console.warn(`[auth] ${name} answered ${response.status} without JSON:`, cause);
    throw new Error("");
  }
  if (!response.ok) {
    const error = answer?.error;
    throw new Error(typeof error === "string" && error ? error : "Request failed");
  }
}

/** The code field's text: digits only, at most six. */
export function codeDigits(typed: string): string {
  return typed.replace(/\D/g, "").slice(0, CODE_LENGTH);
}
