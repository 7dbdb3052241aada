import { describe, expect, it, vi } from "vitest";
import { RefreshGuard, type FetchFunction } from "./refresh-guard";

const SERVICE = "https://project.example";
const REFRESH = `${SERVICE}/auth/v1/token?grant_type=refresh_token`;
const PASSWORD = `${SERVICE}/auth/v1/token?grant_type=password`;
const START = Date.UTC(2025, 0, 1, 12, 0, 0);

function setup(answers: Array<() => Response> = []) {
  let now = START;
  const queue = [...answers];
  const fetch = vi.fn<FetchFunction>(async () => {
    const next = queue.shift();
    if (!next) throw new Error("unexpected request");
    return next();
  });
  const warn = vi.fn();
  const guard = new RefreshGuard({ fetch, now: () => now, warn });
  return {
    guard,
    fetch,
    warn,
    advance: (ms: number) => {
      now += ms;
    },
    queue: (answer: () => Response) => queue.push(answer),
  };
}

function tooMany(retryAfter?: string) {
  return () =>
    new Response('{"code":"over_request_rate_limit"}', {
      status: 429,
      headers: retryAfter === undefined ? {} : { "Retry-After": retryAfter },
    });
}

function tokenAnswer(body: Record<string, unknown>, headers: Record<string, string> = {}) {
  return () =>
    new Response(JSON.stringify(body), {
      status: 200,
      statusText: "OK",
      headers: { "Content-Type": "application/json", ...headers },
    });
}

describe("a rate-limited token refresh", () => {
  it.each([
    { retryAfter: "0", waitMs: 1_000, shown: 1 },
    { retryAfter: "600", waitMs: 300_000, shown: 300 },
    { retryAfter: undefined, waitMs: 60_000, shown: 60 },
    { retryAfter: "soon", waitMs: 60_000, shown: 60 },
    { retryAfter: "12.4", waitMs: 12_400, shown: 12 },
    { retryAfter: new Date(START + 120_000).toUTCString(), waitMs: 120_000, shown: 120 },
    { retryAfter: new Date(START - 60_000).toUTCString(), waitMs: 1_000, shown: 1 },
  ])(
    "Retry-After $retryAfter pauses refreshes for $waitMs ms",
    async ({ retryAfter, waitMs, shown }) => {
      const { guard, fetch, warn, advance, queue } = setup([tooMany(retryAfter)]);

      const first = await guard.fetch(REFRESH, { method: "POST" });
      // A passing failure for the client, which keeps the session and retries later.
      expect(first.status).toBe(503);
      expect(first.statusText).toBe("Service Unavailable");
      expect(first.headers.get("Retry-After")).toBe(String(Math.ceil(waitMs / 1000)));
      expect(await first.json()).toEqual({
        code: "over_request_rate_limit",
        msg: "Token refresh is rate limited; retrying after cooldown.",
      });
      expect(warn).toHaveBeenCalledWith(
        `[auth] refresh_token rate limited (429); keeping session and pausing refresh for ${shown}s`,
      );

      advance(waitMs - 1);
      expect((await guard.fetch(REFRESH, { method: "POST" })).status).toBe(503);
      expect(fetch).toHaveBeenCalledTimes(1);

      advance(1);
      queue(tokenAnswer({ access_token: "a", expires_in: 3600 }));
      expect((await guard.fetch(REFRESH, { method: "POST" })).status).toBe(200);
      expect(fetch).toHaveBeenCalledTimes(2);
    },
  );

  it("answers a refresh with 12.3 s of cooldown left at once, without a request", async () => {
    const { guard, fetch, advance } = setup([tooMany("20")]);
    await guard.fetch(REFRESH);
    advance(7_700);
    const answer = await guard.fetch(new URL(REFRESH));
    expect(answer.status).toBe(503);
    expect(answer.headers.get("Retry-After")).toBe("13");
    expect(fetch).toHaveBeenCalledTimes(1);
  });

  it("never holds back other token requests, and hands their 429 over unchanged", async () => {
    const { guard, fetch } = setup([
      tooMany("30"),
      tooMany("30"),
      tokenAnswer({ access_token: "a", expires_in: 3600 }),
    ]);
    await guard.fetch(REFRESH);
    const password = await guard.fetch(new Request(PASSWORD, { method: "POST" }));
    expect(password.status).toBe(429);
    expect((await guard.fetch(PASSWORD)).status).toBe(200);
    expect(fetch).toHaveBeenCalledTimes(3);
  });

  it("passes a network failure through", async () => {
    const { guard, fetch } = setup();
    fetch.mockRejectedValueOnce(new TypeError("Failed to fetch"));
    await expect(guard.fetch(REFRESH)).rejects.toThrow("Failed to fetch");
  });
});

describe("successful token answers", () => {
  const issuedAt = (skewSeconds: number) => Math.round(START / 1000) - skewSeconds;

  it.each([
    { skew: 90, warning: "90s ahead of" },
    { skew: -75, warning: "75s behind" },
    { skew: 60, warning: null },
    { skew: 0, warning: null },
  ])("a clock skew of $skew s: expires_at removed, warned: $warning", async ({ skew, warning }) => {
    const body = { access_token: "a", expires_in: 3600, expires_at: issuedAt(skew) + 3600 };
    const { guard, warn } = setup([tokenAnswer(body), tokenAnswer(body)]);
    for (let round = 0; round < 2; round++) {
      const answer = await guard.fetch(PASSWORD, { method: "POST" });
      expect(await answer.json()).toEqual({ access_token: "a", expires_in: 3600 });
      expect(warn).toHaveBeenCalledTimes(warning ? 1 : 0);
    }
    if (warning) {
      expect(warn).toHaveBeenCalledWith(
        `[auth] System clock is ${warning} the Supabase server. Session expiry is tracked on the local clock so sign-in still works, but fix the OS time to avoid other date issues.`,
      );
    }
  });

  it("keeps expires_at when the answer has no expires_in", async () => {
    const { guard } = setup([tokenAnswer({ access_token: "a", expires_at: 123 })]);
    expect(await (await guard.fetch(REFRESH)).json()).toEqual({
      access_token: "a",
      expires_at: 123,
    });
  });

  it("rebuilds the answer with its status and headers, less the body's old length and encoding", async () => {
    const { guard } = setup([
      tokenAnswer(
        { access_token: "a", expires_in: 3600, expires_at: issuedAt(0) + 3600 },
        {
          "Content-Length": "999",
          "Content-Encoding": "gzip",
          "X-Supabase-Api-Version": "2024-01-01",
        },
      ),
      () =>
        new Response("not json", {
          status: 200,
          statusText: "Fine",
          headers: { "Content-Length": "8" },
        }),
    ]);
    const json = await guard.fetch(PASSWORD);
    expect(json.headers.get("content-length")).toBeNull();
    expect(json.headers.get("content-encoding")).toBeNull();
    expect(json.headers.get("x-supabase-api-version")).toBe("2024-01-01");
    const text = await guard.fetch(PASSWORD);
    expect(text.statusText).toBe("Fine");
    expect(await text.text()).toBe("not json");
    expect(text.headers.get("content-length")).toBeNull();
  });
});

describe("requests the guard leaves alone", () => {
  it.each([
    `${SERVICE}/rest/v1/user_settings?select=theme_mode`,
    `${SERVICE}/functions/v1/memory`,
    `${SERVICE}/storage/v1/object/audio/x`,
    `${SERVICE}/auth/v1/verify`,
  ])("%s passes untouched, answer included", async (url) => {
    const original = new Response(JSON.stringify({ expires_at: 1, expires_in: 2 }), {
      status: 429,
    });
    const { guard, fetch } = setup([() => original]);
    const init = { method: "POST", headers: { apikey: "k" } };
    const answer = await guard.fetch(url, init);
    expect(answer).toBe(original);
    expect(fetch).toHaveBeenCalledWith(url, init);
  });
});
