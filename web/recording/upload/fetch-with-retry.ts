// The one retry rule for requests to the hosted storage: up to four attempts, waiting as the
// server asks (Retry-After, at most a minute) or by the fixed table.
import { parseRetryAfter } from "../../platform/service";
import { MAX_RETRY_AFTER_MS, RETRY_DELAYS_MS } from "./constants";

const ATTEMPTS = RETRY_DELAYS_MS.length + 1;

/** Timeouts, early data, rate limits and server errors are worth another attempt. */
export function isRetryableStatus(status: number): boolean {
  return status === 408 || status === 425 || status === 429 || (status >= 500 && status <= 599);
}

function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** The wait after a failed attempt: the server's Retry-After (capped), else the table's entry. */
function retryDelay(response: Response | undefined, attempt: number): number {
  const asked = response ? parseRetryAfter(response.headers.get("Retry-After")) : null;
  return asked === null ? RETRY_DELAYS_MS[attempt - 1] : Math.min(asked, MAX_RETRY_AFTER_MS);
}

/** Sends `request` (its body may be sent more than once) until a non-retryable answer arrives or
 *  the fourth attempt ends; the fourth attempt's answer or network error is the result. */
export async function fetchWithRetry(
  url: string,
  request: RequestInit,
  label: string,
): Promise<Response> {
  for (let attempt = 1; ; attempt++) {
    let response: Response;
    try {
      response = await fetch(url, request);
    } catch (error) {
      if (attempt === ATTEMPTS) throw error;
      const delay = retryDelay(undefined, attempt);
      console.warn(
        `[upload] ${label} network error "${errorText(error)}" (attempt ${attempt}/${ATTEMPTS}); retrying in ${delay}ms`,
      );
      await sleep(delay);
      continue;
    }
    if (!isRetryableStatus(response.status) || attempt === ATTEMPTS) return response;
    const delay = retryDelay(response, attempt);
    await response.arrayBuffer().catch(() => undefined);
    console.warn(
      `[upload] ${label} HTTP ${response.status} (attempt ${attempt}/${ATTEMPTS}); retrying in ${delay}ms`,
    );
    await sleep(delay);
  }
}
