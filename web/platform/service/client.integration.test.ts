import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Standin } from "../../../tools/service-standin";
import { PASSWORD, resetWithUser, startPageStandin, stopPageStandin } from "./page-standin";

let standin: Standin;

beforeAll(async () => {
  standin = await startPageStandin();
});
afterAll(() => stopPageStandin(standin));

beforeEach(() => {
  resetWithUser(standin);
});

afterEach(() => {
  window.history.replaceState(null, "", "/");
});

async function loadClient() {
  return import("./client");
}

function refreshRequests() {
  return standin.control
    .requests()
    .filter((request) => request.query === "?grant_type=refresh_token");
}

describe("the page's service client against the service", () => {
  it("keeps the user signed in when a token refresh is rate-limited, and refreshes after the cooldown", async () => {
    const warn = vi.mocked(console.warn);
    const { serviceClient } = await loadClient();
    const signIn = await serviceClient.auth.signInWithPassword({
      email: "ada@example.com",
      password: PASSWORD,
    });
    expect(signIn.error).toBeNull();
    standin.control.injectFault({
      match: "grant_type=refresh_token",
      status: 429,
      headers: { "Retry-After": "1" },
      body: { code: "over_request_rate_limit", message: "Request rate limit reached" },
    });

    const refreshed = await serviceClient.auth.refreshSession();

    expect(refreshed.error).toBeNull();
    expect(refreshed.data.session?.refresh_token).not.toBe(signIn.data.session?.refresh_token);
    const { data } = await serviceClient.auth.getSession();
    expect(data.session?.user.email).toBe("ada@example.com");
    // The rate-limited attempt and the one after the cooldown; the retries in between stayed local.
    expect(refreshRequests()).toHaveLength(2);
    expect(warn).toHaveBeenCalledWith(
      "[auth] refresh_token rate limited (429); keeping session and pausing refresh for 1s",
    );
  }, 15_000);

  it("times the session on the local clock when the service's clock is an hour behind", async () => {
    standin.control.shiftClock(-3600);
    const { serviceClient } = await loadClient();
    const { data, error } = await serviceClient.auth.signInWithPassword({
      email: "ada@example.com",
      password: PASSWORD,
    });
    expect(error).toBeNull();
    const localExpiry = Math.round(Date.now() / 1000) + 3600;
    expect(Math.abs(data.session!.expires_at! - localExpiry)).toBeLessThanOrEqual(2);
    // Still signed in: reading the session does not find it expired and refresh it.
    const stored = await serviceClient.auth.getSession();
    expect(stored.data.session?.access_token).toBe(data.session!.access_token);
    expect(refreshRequests()).toHaveLength(0);
  });

  it("leaves exactly one client refreshing tokens when the module is evaluated again", async () => {
    const first = await loadClient();
    const stop = vi.spyOn(first.serviceClient.auth, "stopAutoRefresh");
    vi.resetModules();
    const second = await loadClient();
    expect(stop).toHaveBeenCalledTimes(1);
    expect(second.serviceClient).not.toBe(first.serviceClient);
    expect(globalThis.__velkaSupabaseV2).toBe(second.serviceClient);
  });

  it("keeps an overlay window's session in memory only", async () => {
    window.history.replaceState(null, "", "/?velka-window=info-toast");
    const { serviceClient } = await loadClient();
    const { error } = await serviceClient.auth.signInWithPassword({
      email: "ada@example.com",
      password: PASSWORD,
    });
    expect(error).toBeNull();
    expect(Object.keys(localStorage)).toEqual([]);
  });

  it("reads and writes only the signed-in user's settings row", async () => {
    const other = standin.control.addUser({ email: "cy@example.com", password: PASSWORD });
    standin.control.insertRows("user_settings", [{ user_id: other.id, theme_mode: "light" }]);
    const { serviceClient } = await loadClient();
    const { data } = await serviceClient.auth.signInWithPassword({
      email: "ada@example.com",
      password: PASSWORD,
    });
    const own = data.user!.id;
    const { readSettingColumn, writeSettingColumn } = await import("../providers/settings-row");
    expect(await readSettingColumn(own, "theme_mode")).toBeNull();
    expect(await readSettingColumn(other.id, "theme_mode")).toBeNull();
    await writeSettingColumn(own, "theme_mode", "dark");
    await writeSettingColumn(own, "system_language", "ja");
    await writeSettingColumn(other.id, "theme_mode", "dark");
    expect(await readSettingColumn(own, "theme_mode")).toBe("dark");
    expect(standin.control.rows("user_settings")).toEqual([
      expect.objectContaining({ user_id: other.id, theme_mode: "light" }),
      expect.objectContaining({ user_id: own, theme_mode: "dark", system_language: "ja" }),
    ]);
  });
});
