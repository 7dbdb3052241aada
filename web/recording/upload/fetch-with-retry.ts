// The one retry rule for requests to the hosted storage: up to four attempts, waiting as the
// server asks (Retry-After, at most a minute) or by the fixed table. Every attempt has a deadline;
// an attempt that outlives it counts as a dropped connection.
import { parseRetryAfter } from "../../platform/service";
import { MAX_RETRY_AFTER_MS, RETRY_DELAYS_MS } from "./constants";
import { pause, RequestInterrupted, RequestStalled, withDeadline } from "./deadlines";

export const ATTEMPTS = RETRY_DELAYS_MS.length + 1;

export interface AttemptLimits {
  /** How long one attempt may wait for its answer. */
  deadlineMs: number;
  /** An overrun ends the call with `RequestStalled` instead of counting as a failed attempt. */
  overrunEndsCall?: boolean;
  /** Ends the call at once with its reason, also during a wait between attempts. */
  interrupt?: AbortSignal;
}

/** Timeouts, early data, rate limits and server errors are worth another attempt. */
export function isRetryableStatus(status: number): boolean {
  return status === 408 || status === 425 || status === 429 || (status >= 500 && status <= 599);
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** The wait after a failed attempt: the server's Retry-After (capped), else the table's entry. */
function retryDelay(response: Response | undefined, attempt: number): number {
  const asked = response ? parseRetryAfter(response.headers.get("Retry-After")) : null;
  return asked === null ? RETRY_DELAYS_MS[attempt - 1] : Math.min(asked, MAX_RETRY_AFTER_MS);
}

/** Logs the network failure of `attempt` and waits the table's delay before the next one. */
export async function waitAfterNetworkError(
  label: string,
  error: unknown,
  attempt: number,
  interrupt?: AbortSignal,
): Promise<void> {
  const delay = retryDelay(undefined, attempt);
  console.warn(
    `[upload] ${label} network error "${errorText(error)}" (attempt ${attempt}/${ATTEMPTS}); retrying in ${delay}ms`,
  );
  await pause(delay, interrupt);
}

/** Sends `request` (its body may be sent more than once) until a non-retryable answer arrives or
 *  the fourth attempt ends; the fourth attempt's answer or network error (`RequestStalled` for an
 *  overrun) is the result. */
export async function fetchWithRetry(
  url: string,
  request: RequestInit,
  label: string,
  limits: AttemptLimits,
): Promise<Response> {
  for (let attempt = 1; ; attempt++) {
    let response: Response;
    try {
      response = await withDeadline(
        label,
        limits.deadlineMs,
        (signal) => fetch(url, { ...request, signal }),
        limits.interrupt,
      );
    } catch (error) {
      const endsCall =
        error instanceof RequestInterrupted ||
        (error instanceof RequestStalled && limits.overrunEndsCall);
      if (endsCall || attempt === ATTEMPTS) throw error;
      await waitAfterNetworkError(label, error, attempt, limits.interrupt);
      continue;
    }
    if (!isRetryableStatus(response.status) || attempt === ATTEMPTS) return response;
    const delay = retryDelay(response, attempt);
    await response.arrayBuffer().catch(() => undefined);
    console.warn(
      `[upload] ${label} HTTP ${response.status} (attempt ${attempt}/${ATTEMPTS}); retrying in ${delay}ms`,
    );
    await pause(delay, limits.interrupt);
  }
}
