// What a failed sign-in shows: the one line of a failed request, and the toast of a browser that
// did not open.
import { isServiceUnreachable, SERVICE_UNREACHABLE_TEXT } from "../platform/service/unreachable";

export const BROWSER_FAILED_TEXT =
  "Couldn't open your web browser. Set a default browser in your system settings, then try again.";

export const RATE_LIMIT_TEXT = "Too many sign-in attempts. Wait a few minutes, then try again.";
const RATE_LIMIT_WORDS = ["rate limit", "too many requests", "over_request_rate_limit"];

export function describeSignInError(failure: unknown, fallback: string): string {
  const status =
    typeof failure === "object" && failure !== null && "status" in failure
      ? Number(failure.status)
      : NaN;
  const text = failure instanceof Error ? failure.message : "";
  const lower = text.toLowerCase();
  if (status === 429 || RATE_LIMIT_WORDS.some((words) => lower.includes(words)))
    return RATE_LIMIT_TEXT;
  if (isServiceUnreachable(failure)) return SERVICE_UNREACHABLE_TEXT;
  return text || fallback;
}
