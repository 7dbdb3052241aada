import { createHash } from "node:crypto";
import { request as httpRequest } from "node:http";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startStandin, type Standin } from "./server";

let standin: Standin;

beforeAll(async () => {
  standin = await startStandin();
});
afterAll(() => standin.close());
beforeEach(() => standin.control.reset());

interface CallOptions {
  method?: string;
  token?: string;
  body?: unknown;
  headers?: Record<string, string>;
}

async function call(path: string, { method = "GET", token, body, headers = {} }: CallOptions = {}) {
  const response = await fetch(`${standin.url}${path}`, {
    method,
    redirect: "manual",
    headers: {
      apikey: standin.anonKey,
      Authorization: `Bearer ${token ?? standin.anonKey}`,
      ...(body === undefined ? {} : { "Content-Type": "application/json" }),
      ...headers,
    },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  // The tests read the answers' fields directly; a wrong shape fails their assertions.
  // eslint-disable-next-line @typescript-eslint/no-explicit-any
  const answer: any = text ? JSON.parse(text) : null;
  return { response, status: response.status, body: answer };
}

async function signIn(email: string, password = "secret-pass") {
  const { status, body } = await call("/auth/v1/token?grant_type=password", {
    method: "POST",
    body: { email, password },
  });
  expect(status).toBe(200);
  return body as {
    access_token: string;
    refresh_token: string;
    expires_at: number;
    expires_in: number;
    user: { id: string };
  };
}

describe("auth", () => {
  it("signs in with a password and refuses a wrong one", async () => {
    const user = standin.control.addUser({ email: "Ada@Example.com", password: "secret-pass" });
    const session = await signIn("ada@example.com");
    expect(session.user.id).toBe(user.id);
    expect(session.expires_in).toBe(3600);
    const me = await call("/auth/v1/user", { token: session.access_token });
    expect(me.body.email).toBe("ada@example.com");

    const wrong = await call("/auth/v1/token?grant_type=password", {
      method: "POST",
      body: { email: "ada@example.com", password: "nope" },
    });
    expect(wrong.status).toBe(400);
    expect(wrong.body.code).toBe("invalid_credentials");
  });

  it("rotates refresh tokens: each one is spent by its first use", async () => {
    standin.control.addUser({ email: "ada@example.com", password: "secret-pass" });
    const session = await signIn("ada@example.com");
    const refresh = (token: string) =>
      call("/auth/v1/token?grant_type=refresh_token", {
        method: "POST",
        body: { refresh_token: token },
      });
    const first = await refresh(session.refresh_token);
    expect(first.status).toBe(200);
    expect(first.body.refresh_token).not.toBe(session.refresh_token);
    const replay = await refresh(session.refresh_token);
    expect(replay.status).toBe(400);
    expect(replay.body.code).toBe("refresh_token_already_used");
    expect((await refresh(first.body.refresh_token)).status).toBe(200);
  });

  it("ends every session of the user on a global sign-out", async () => {
    standin.control.addUser({ email: "ada@example.com", password: "secret-pass" });
    const one = await signIn("ada@example.com");
    const two = await signIn("ada@example.com");
    expect(
      (await call("/auth/v1/logout", { method: "POST", token: one.access_token })).status,
    ).toBe(204);
    for (const session of [one, two]) {
      const me = await call("/auth/v1/user", { token: session.access_token });
      expect(me.status).toBe(403);
      expect(me.body.code).toBe("session_not_found");
      const refreshed = await call("/auth/v1/token?grant_type=refresh_token", {
        method: "POST",
        body: { refresh_token: session.refresh_token },
      });
      expect(refreshed.status).toBe(400);
    }
  });

  it("refuses tokens that expired on the service's clock", async () => {
    standin.control.addUser({ email: "ada@example.com", password: "secret-pass" });
    standin.control.setAccessTokenTtl(60);
    const session = await signIn("ada@example.com");
    standin.control.shiftClock(61);
    const me = await call("/auth/v1/user", { token: session.access_token });
    expect(me.status).toBe(403);
    expect(me.body.code).toBe("bad_jwt");
  });

  it("stamps expires_at from its own clock", async () => {
    standin.control.addUser({ email: "ada@example.com", password: "secret-pass" });
    standin.control.shiftClock(-600);
    const session = await signIn("ada@example.com");
    const expected = Math.floor(Date.now() / 1000) - 600 + 3600;
    expect(Math.abs(session.expires_at - expected)).toBeLessThanOrEqual(1);
  });

  it("exchanges a provider sign-in code once, and only with the matching verifier", async () => {
    const user = standin.control.addUser({ email: "ada@example.com", password: "secret-pass" });
    standin.control.setProviderAccount("google", "ada@example.com");
    const verifier = "a-verifier-that-is-long-enough-for-the-code-flow-0123456789";
    const challenge = createHash("sha256").update(verifier).digest("base64url");
    const query = new URLSearchParams({
      provider: "google",
      redirect_to: "https://app.example/auth/desktop-callback",
      code_challenge: challenge,
      code_challenge_method: "s256",
    });
    const authorize = await fetch(`${standin.url}/auth/v1/authorize?${query}`, {
      redirect: "manual",
    });
    expect(authorize.status).toBe(302);
    const location = new URL(authorize.headers.get("location")!);
    expect(location.origin + location.pathname).toBe("https://app.example/auth/desktop-callback");
    const code = location.searchParams.get("code")!;
    const exchange = (code_verifier: string) =>
      call("/auth/v1/token?grant_type=pkce", {
        method: "POST",
        body: { auth_code: code, code_verifier },
      });

    const wrong = await exchange("some-other-verifier");
    expect(wrong.status).toBe(403);
    expect(wrong.body.code).toBe("bad_code_verifier");
    const right = await exchange(verifier);
    expect(right.status).toBe(200);
    expect(right.body.user.id).toBe(user.id);
    const again = await exchange(verifier);
    expect(again.status).toBe(404);
    expect(again.body.code).toBe("flow_state_not_found");
  });

  it("sends a cancelled provider sign-in back with an error", async () => {
    const query = new URLSearchParams({ provider: "apple", redirect_to: "https://app.example/cb" });
    const authorize = await fetch(`${standin.url}/auth/v1/authorize?${query}`, {
      redirect: "manual",
    });
    const location = new URL(authorize.headers.get("location")!);
    expect(new URLSearchParams(location.hash.slice(1)).get("error")).toBe("access_denied");
  });

  it("needs the public client key", async () => {
    const response = await fetch(`${standin.url}/auth/v1/user`, { headers: { apikey: "wrong" } });
    expect(response.status).toBe(401);
  });
});

describe("tables", () => {
  async function twoUsers() {
    standin.control.addUser({ email: "ada@example.com", password: "secret-pass" });
    standin.control.addUser({ email: "bob@example.com", password: "secret-pass" });
    return { ada: await signIn("ada@example.com"), bob: await signIn("bob@example.com") };
  }

  it("shows, changes and removes only the caller's own rows", async () => {
    const { ada, bob } = await twoUsers();
    standin.control.insertRows("user_settings", [
      { user_id: ada.user.id, theme_mode: "dark" },
      { user_id: bob.user.id, theme_mode: "light" },
    ]);
    const own = await call(`/rest/v1/user_settings?select=theme_mode,user_id`, {
      token: ada.access_token,
    });
    expect(own.body).toEqual([{ theme_mode: "dark", user_id: ada.user.id }]);
    const others = await call(
      `/rest/v1/user_settings?select=theme_mode&user_id=eq.${bob.user.id}`,
      {
        token: ada.access_token,
      },
    );
    expect(others.body).toEqual([]);

    await call(`/rest/v1/user_settings?user_id=eq.${bob.user.id}`, {
      method: "PATCH",
      token: ada.access_token,
      body: { theme_mode: "dark" },
    });
    await call(`/rest/v1/user_settings?user_id=eq.${bob.user.id}`, {
      method: "DELETE",
      token: ada.access_token,
    });
    expect(
      standin.control.rows("user_settings").find((row) => row.user_id === bob.user.id),
    ).toMatchObject({
      theme_mode: "light",
    });

    const anonymous = await call("/rest/v1/user_settings?select=*");
    expect(anonymous.body).toEqual([]);
  });

  it("refuses rows written in another user's name, also through an upsert", async () => {
    const { ada, bob } = await twoUsers();
    standin.control.insertRows("user_settings", [{ user_id: bob.user.id, theme_mode: "light" }]);
    const forged = await call("/rest/v1/user_settings", {
      method: "POST",
      token: ada.access_token,
      body: { user_id: bob.user.id, theme_mode: "dark" },
    });
    expect(forged.status).toBe(403);
    expect(forged.body.code).toBe("42501");
    const upsert = await call("/rest/v1/user_settings?on_conflict=user_id", {
      method: "POST",
      token: ada.access_token,
      headers: { Prefer: "resolution=merge-duplicates" },
      body: { user_id: bob.user.id, theme_mode: "dark" },
    });
    expect(upsert.status).toBe(403);
    standin.control.insertRows("user_settings", [{ user_id: ada.user.id, theme_mode: "dark" }]);
    const handedOver = await call(`/rest/v1/user_settings?user_id=eq.${ada.user.id}`, {
      method: "PATCH",
      token: ada.access_token,
      body: { user_id: bob.user.id, theme_mode: "system" },
    });
    expect(handedOver.status).toBe(403);
    expect(standin.control.rows("user_settings")).toEqual([
      expect.objectContaining({ user_id: bob.user.id, theme_mode: "light" }),
      expect.objectContaining({ user_id: ada.user.id, theme_mode: "dark" }),
    ]);
  });

  it("upserts on the conflict target, merging only the given columns", async () => {
    const { ada } = await twoUsers();
    const upsert = (body: unknown) =>
      call("/rest/v1/user_settings?on_conflict=user_id", {
        method: "POST",
        token: ada.access_token,
        headers: { Prefer: "resolution=merge-duplicates,return=representation" },
        body,
      });
    const created = await upsert({ user_id: ada.user.id, theme_mode: "dark" });
    expect(created.status).toBe(201);
    expect(created.body[0]).toMatchObject({
      theme_mode: "dark",
      system_language: "system",
      notify_tasks: true,
    });
    await upsert({ user_id: ada.user.id, system_language: "fr" });
    expect(standin.control.rows("user_settings")).toEqual([
      expect.objectContaining({ user_id: ada.user.id, theme_mode: "dark", system_language: "fr" }),
    ]);
    const duplicate = await call("/rest/v1/user_settings", {
      method: "POST",
      token: ada.access_token,
      body: { user_id: ada.user.id },
    });
    expect(duplicate.status).toBe(409);
    expect(duplicate.body.code).toBe("23505");
  });

  it("counts rows exactly without sending them", async () => {
    const { ada, bob } = await twoUsers();
    standin.control.insertRows("devices", [
      { user_id: ada.user.id, name: "one" },
      { user_id: ada.user.id, name: "two" },
      { user_id: bob.user.id, name: "three" },
    ]);
    const { response, body } = await call(`/rest/v1/devices?select=*&user_id=eq.${ada.user.id}`, {
      method: "HEAD",
      token: ada.access_token,
      headers: { Prefer: "count=exact" },
    });
    expect(response.status).toBe(200);
    expect(body).toBeNull();
    expect(response.headers.get("content-range")).toBe("0-1/2");
  });

  it("answers a single-object request with exactly one row or 406", async () => {
    const { ada } = await twoUsers();
    const single = () =>
      call("/rest/v1/user_settings?select=theme_mode", {
        token: ada.access_token,
        headers: { Accept: "application/vnd.pgrst.object+json" },
      });
    expect((await single()).status).toBe(406);
    standin.control.insertRows("user_settings", [{ user_id: ada.user.id }]);
    expect((await single()).body).toEqual({ theme_mode: "system" });
  });

  it("refuses unknown columns and tables, and expired tokens", async () => {
    const { ada } = await twoUsers();
    const column = await call("/rest/v1/user_settings?select=colour", { token: ada.access_token });
    expect(column.status).toBe(400);
    const table = await call("/rest/v1/nothing", { token: ada.access_token });
    expect(table.status).toBe(404);
    standin.control.shiftClock(7200);
    const expired = await call("/rest/v1/user_settings", { token: ada.access_token });
    expect(expired.status).toBe(401);
    expect(expired.body.message).toBe("JWT expired");
  });
});

describe("functions", () => {
  it("answers the memory access action per user and refuses anonymous callers", async () => {
    standin.control.addUser({
      email: "ada@example.com",
      password: "secret-pass",
      canUseMemory: true,
    });
    standin.control.addUser({ email: "bob@example.com", password: "secret-pass" });
    const access = async (token?: string) =>
      call("/functions/v1/memory", { method: "POST", token, body: { action: "access" } });
    expect((await access((await signIn("ada@example.com")).access_token)).body).toEqual({
      canUseMemory: true,
    });
    expect((await access((await signIn("bob@example.com")).access_token)).body).toEqual({
      canUseMemory: false,
    });
    expect((await access()).status).toBe(401);
  });
});

describe("scripted functions", () => {
  it("answers a function's scripts in order, each as many times as asked, and logs the body", async () => {
    standin.control.addUser({ email: "ada@example.com", password: "secret-pass" });
    const { access_token } = await signIn("ada@example.com");
    standin.control.scriptFunction("create-note-from-upload", {
      body: { noteId: "note-1" },
      times: 1,
    });
    standin.control.scriptFunction("create-note-from-upload", {
      status: 500,
      body: { error: "boom" },
    });
    const create = () =>
      call("/functions/v1/create-note-from-upload", {
        method: "POST",
        token: access_token,
        body: { storagePath: "a/b/recording.ogg" },
      });
    expect(await create()).toMatchObject({ status: 200, body: { noteId: "note-1" } });
    expect(await create()).toMatchObject({ status: 500, body: { error: "boom" } });
    expect((await create()).status).toBe(500);
    const calls = standin.control
      .requests()
      .filter((request) => request.path === "/functions/v1/create-note-from-upload");
    expect(calls).toHaveLength(3);
    expect(calls[0]).toMatchObject({ method: "POST", body: { storagePath: "a/b/recording.ogg" } });
    expect((await call("/functions/v1/unscripted", { method: "POST" })).status).toBe(404);
  });

  it("holds a scripted answer until the test releases it", async () => {
    standin.control.scriptFunction("slow", { body: { done: true }, hold: true });
    const pending = call("/functions/v1/slow", { method: "POST", body: {} });
    await expect.poll(() => standin.control.heldRequests()).toEqual(["POST /functions/v1/slow"]);
    standin.control.releaseHeld();
    expect((await pending).body).toEqual({ done: true });
  });
});

describe("control endpoint over HTTP", () => {
  const control = async (path: string, init: RequestInit = {}) => {
    const response = await fetch(`${standin.url}/__control${path}`, init);
    const type = response.headers.get("content-type") ?? "";
    return {
      status: response.status,
      // eslint-disable-next-line @typescript-eslint/no-explicit-any
      body: (type.includes("json") ? await response.json() : await response.text()) as any,
    };
  };
  const post = (path: string, body: unknown) =>
    control(path, { method: "POST", body: JSON.stringify(body) });

  it("runs SQL, keeps buckets and objects, and reports uploads", async () => {
    expect((await post("/sql", { sql: "SELECT $1::int + 1 AS n", values: [41] })).body).toEqual([
      { n: 42 },
    ]);
    const bucketIds = async () =>
      (await control("/buckets")).body.map((bucket: { id: string }) => bucket.id) as string[];
    const migrated = await bucketIds();
    expect(migrated).toContain("audio");
    expect((await post("/buckets", { id: "covers", public: true })).status).toBe(204);
    expect(await bucketIds()).toEqual([...migrated, "covers"]);
    const put = await control("/objects/covers/a%20b.png", {
      method: "PUT",
      headers: { "Content-Type": "image/png" },
      body: "png bytes",
    });
    expect(put.status).toBe(201);
    expect((await control("/objects?bucket=covers")).body).toEqual([
      {
        bucket: "covers",
        name: "a b.png",
        size: 9,
        sha256: createHash("sha256").update("png bytes").digest("hex"),
        contentType: "image/png",
        owner: null,
      },
    ]);
    expect((await control("/objects/covers/a%20b.png")).body).toBe("png bytes");
    const opened = await fetch(`${standin.url}/storage/v1/object/public/covers/a%20b.png`);
    expect(await opened.text()).toBe("png bytes");
    expect((await control("/tus-uploads")).body).toEqual([]);
    expect((await post("/tus-location", { form: "sideways" })).status).toBe(400);
  });

  it("scripts functions and holds and releases requests", async () => {
    expect((await post("/functions/echo", { status: 202, body: { ok: 1 } })).status).toBe(204);
    expect((await post("/faults", { match: "/functions/v1/echo", hold: true })).status).toBe(204);
    const pending = call("/functions/v1/echo", { method: "POST", body: {} });
    await expect.poll(async () => (await control("/held")).body).toHaveLength(1);
    expect((await post("/held/release", {})).body).toEqual({ released: 1 });
    expect(await pending).toMatchObject({ status: 202, body: { ok: 1 } });
  });

  it("refuses requests that a web page sent, or that were addressed to another host", async () => {
    const fromPage = await control("/sql", {
      method: "POST",
      headers: { Origin: "http://evil.example" },
      body: JSON.stringify({ sql: "CREATE TABLE public.planted (id int)" }),
    });
    expect(fromPage.status).toBe(403);
    expect(standin.control.sql("SELECT to_regclass('public.planted') AS t")).toEqual([{ t: null }]);
    const rebound = await new Promise<number>((resolve, reject) => {
      const { port } = new URL(standin.url);
      const request = httpRequest(
        { host: "127.0.0.1", port, path: "/__control/requests", headers: { Host: "evil.example" } },
        (response) => resolve(response.statusCode ?? 0),
      );
      request.on("error", reject);
      request.end();
    });
    expect(rebound).toBe(403);
  });

  it("refuses a fault without exactly one action", async () => {
    expect((await post("/faults", { match: "/rest" })).status).toBe(400);
    expect((await post("/faults", { match: "/rest", status: 500, drop: true })).status).toBe(400);
  });
});

describe("faults, log and cross-origin access", () => {
  it("answers matching requests with the injected fault as many times as asked", async () => {
    standin.control.injectFault({
      match: "grant_type=refresh_token",
      status: 429,
      headers: { "Retry-After": "7" },
      times: 2,
    });
    const refresh = () =>
      call("/auth/v1/token?grant_type=refresh_token", {
        method: "POST",
        body: { refresh_token: "x" },
      });
    for (let i = 0; i < 2; i++) {
      const { response } = await refresh();
      expect(response.status).toBe(429);
      expect(response.headers.get("retry-after")).toBe("7");
    }
    expect((await refresh()).status).toBe(400);
    expect(standin.control.requests().map((r) => r.query)).toEqual([
      "?grant_type=refresh_token",
      "?grant_type=refresh_token",
      "?grant_type=refresh_token",
    ]);
  });

  it("drops the connection when asked to", async () => {
    standin.control.injectFault({ match: "/auth/v1/user", drop: true });
    await expect(call("/auth/v1/user")).rejects.toThrow();
  });

  it("lets another origin call it", async () => {
    const preflight = await fetch(`${standin.url}/rest/v1/user_settings`, {
      method: "OPTIONS",
      headers: {
        "Origin": "velka-app://localhost",
        "Access-Control-Request-Method": "POST",
        "Access-Control-Request-Headers": "apikey, authorization, prefer",
      },
    });
    expect(preflight.status).toBe(204);
    expect(preflight.headers.get("access-control-allow-origin")).toBe("velka-app://localhost");
    expect(preflight.headers.get("access-control-allow-headers")).toBe(
      "apikey, authorization, prefer",
    );
    const { response } = await call("/rest/v1/user_settings", {
      headers: { Origin: "velka-app://localhost" },
    });
    expect(response.headers.get("access-control-allow-origin")).toBe("velka-app://localhost");
    expect(response.headers.get("access-control-expose-headers")).toContain("Content-Range");
  });

  it("is seeded over its control endpoint too", async () => {
    const seeded = await fetch(`${standin.url}/__control/users`, {
      method: "POST",
      body: JSON.stringify({ email: "cy@example.com", password: "secret-pass" }),
    });
    expect(seeded.status).toBe(201);
    await signIn("cy@example.com");
  });
});
