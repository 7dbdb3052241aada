// The network guard in front of the hosted-service client. Token refreshes that the service
// rate-limits become a passing failure (so the client keeps the session) followed by a cooldown
// answered locally; successful token answers lose "expires_at", so the client times the session
// on the local clock whatever the skew between the two clocks.
import { parseRetryAfter } from "./retry-after";

export const AUTH_TOKEN_PATH = "/auth/v1/token";
export const REFRESH_COOLDOWN_DEFAULT_MS = 60_000;
export const REFRESH_COOLDOWN_MIN_MS = 1_000;
export const REFRESH_COOLDOWN_MAX_MS = 300_000;
const CLOCK_SKEW_TOLERANCE_S = 60;
const NULL_BODY_STATUSES = new Set([101, 103, 204, 205, 304]);

export type FetchFunction = (input: RequestInfo | URL, init?: RequestInit) => Promise<Response>;

export interface RefreshGuardDependencies {
  fetch: FetchFunction;
  now: () => number;
  warn: (...data: unknown[]) => void;
}

export function requestUrlOf(input: RequestInfo | URL): string {
  if (typeof input === "string") return input;
  if (input instanceof URL) return input.href;
  return input.url;
}

/** The local answer to a refresh during the cooldown: a passing failure for the client. */
export function refreshRateLimitedResponse(milliseconds: number): Response {
  return new Response(
    JSON.stringify({
      code: "over_request_rate_limit",
      msg: "Token refresh is rate limited; retrying after cooldown.",
    }),
    {
      status: 503,
      statusText: "Service Unavailable",
      headers: {
        "Content-Type": "application/json",
        "Retry-After": String(Math.ceil(milliseconds / 1000)),
      },
    },
  );
}

/** The received headers less those that described the original encoding of the body. */
export function rewriteHeaders(headers: Headers): Headers {
  const copy = new Headers(headers);
  copy.delete("content-length");
  copy.delete("content-encoding");
  return copy;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export class RefreshGuard {
  private refreshCooldownUntil = 0;
  private clockSkewWarned = false;
  private readonly deps: RefreshGuardDependencies;

  constructor(deps: Partial<RefreshGuardDependencies> = {}) {
    this.deps = {
      fetch: (input, init) => globalThis.fetch(input, init),
      now: () => Date.now(),
      warn: (...data) => console.warn(...data),
      ...deps,
    };
  }

  readonly fetch: FetchFunction = async (input, init) => {
    const url = requestUrlOf(input);
    if (!url.includes(AUTH_TOKEN_PATH)) return this.deps.fetch(input, init);
    const isRefresh = url.includes("grant_type=refresh_token");
    const remaining = this.refreshCooldownUntil - this.deps.now();
    if (isRefresh && remaining > 0) return refreshRateLimitedResponse(remaining);

    const response = await this.deps.fetch(input, init);
    if (isRefresh && response.status === 429) return this.startCooldown(response);
    if (response.ok) return this.normalizeTokenResponse(response);
    return response;
  };

  /** Strips "expires_at" from a token answer, warning once per page about a skewed clock. */
  readonly normalizeTokenResponse = async (response: Response): Promise<Response> => {
    const text = await response.text();
    const rebuild = (body: string) =>
      new Response(NULL_BODY_STATUSES.has(response.status) ? null : body, {
        status: response.status,
        statusText: response.statusText,
        headers: rewriteHeaders(response.headers),
      });
    let value: unknown;
    try {
      value = JSON.parse(text);
    } catch {
      return rebuild(text);
    }
    if (
      isRecord(value) &&
      typeof value.expires_at === "number" &&
      typeof value.expires_in === "number"
    ) {
      this.checkClockSkew(value.expires_at - value.expires_in);
      delete value.expires_at;
    }
    return rebuild(JSON.stringify(value));
  };

  private async startCooldown(response: Response): Promise<Response> {
    const suggested = parseRetryAfter(response.headers.get("Retry-After"), this.deps.now());
    const wait = Math.min(
      REFRESH_COOLDOWN_MAX_MS,
      Math.max(REFRESH_COOLDOWN_MIN_MS, suggested ?? REFRESH_COOLDOWN_DEFAULT_MS),
    );
    this.refreshCooldownUntil = this.deps.now() + wait;
    this.deps.warn(
      `[auth] refresh_token rate limited (429); keeping session and pausing refresh for ${Math.round(wait / 1000)}s`,
    );
    try {
      await response.arrayBuffer();
    } catch {
      // The body is discarded anyway.
    }
    return refreshRateLimitedResponse(wait);
  }

  private checkClockSkew(issuedAtSeconds: number): void {
    const skew = Math.round(this.deps.now() / 1000 - issuedAtSeconds);
    if (Math.abs(skew) <= CLOCK_SKEW_TOLERANCE_S || this.clockSkewWarned) return;
    this.clockSkewWarned = true;
    this.deps.warn(
      `[auth] System clock is ${Math.abs(skew)}s ${skew > 0 ? "ahead of" : "behind"} the Supabase server. Session expiry is tracked on the local clock so sign-in still works, but fix the OS time to avoid other date issues.`,
    );
  }
}

const pageGuard = new RefreshGuard();

/** The fetch the page's service client uses for every request. */
export const refreshGuardFetch: FetchFunction = pageGuard.fetch;
export const normalizeTokenResponse = pageGuard.normalizeTokenResponse;
