// The hosted auth functions the sign-in page calls itself: sign-up and password-reset codes. They
// take the public client key alone; no user session travels with them.
import { SERVICE_PUBLIC_KEY, SERVICE_URL } from "../platform/service";

export const CODE_LENGTH = 6;

/** POSTs `body` to the named function; a status outside 200-299 throws the answer's "error". */
export async function callAuthFunction(
  name: "auth-send-otp" | "auth-verify-otp",
  body: Record<string, string>,
): Promise<void> {
  const response = await fetch(`${SERVICE_URL}/functions/v1/${name}`, {
    method: "POST",
    headers: { "Content-Type": "application/json", "apikey": SERVICE_PUBLIC_KEY },
    body: JSON.stringify(body),
  });
  const answer = (await response.json()) as { error?: unknown } | null;
  if (!response.ok) {
    const error = answer?.error;
    throw new Error(typeof error === "string" && error ? error : "Request failed");
  }
}

/** The code field's text: digits only, at most six. */
export function codeDigits(typed: string): string {
  return typed.replace(/\D/g, "").slice(0, CODE_LENGTH);
}

/** A failure's own text, or empty. */
export function failureText(failure: unknown): string {
  return failure instanceof Error ? failure.message : "";
}
