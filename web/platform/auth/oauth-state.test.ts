import { describe, expect, it } from "vitest";
import { buildOAuthState, OAUTH_STATE_TTL_MS, takeOAuthState } from "./oauth-state";

const NOW = 1_700_000_000_000;

describe("integration sign-in states", () => {
  it("keeps the shape the web pages read: 128 random bits in base 36, desktop, provider", () => {
    const states = Array.from({ length: 50 }, () => buildOAuthState("todoist", NOW));
    for (const state of states) {
      const [random, word, provider] = state.split(".");
      expect([word, provider]).toEqual(["desktop", "todoist"]);
      expect(random).toMatch(/^[0-9a-z]+$/);
      expect(random.length).toBeLessThanOrEqual(25); // 36^25 > 2^128
    }
    // Leading digits vary; 50 draws of 128 bits never repeat.
    expect(new Set(states).size).toBe(50);
    expect(Math.max(...states.map((s) => s.split(".")[0].length))).toBeGreaterThanOrEqual(22);
  });

  it.each([
    ["its own provider, in time", "notion", OAUTH_STATE_TTL_MS - 1, true],
    ["another provider", "slack", 0, false],
    ["after 10 minutes", "notion", OAUTH_STATE_TTL_MS, false],
  ])("takes a waiting state for %s: %s", (_, provider, later, taken) => {
    const state = buildOAuthState("notion", NOW);
    expect(takeOAuthState(provider, state, NOW + later)).toBe(taken);
  });

  it("takes a state once, and never one it did not make", () => {
    const state = buildOAuthState("linear", NOW);
    expect(takeOAuthState("linear", state, NOW)).toBe(true);
    expect(takeOAuthState("linear", state, NOW)).toBe(false);
    expect(takeOAuthState("linear", "", NOW)).toBe(false);
    expect(takeOAuthState("linear", "abc.desktop.linear", NOW)).toBe(false);
  });

  it("a state refused for another provider is spent", () => {
    const state = buildOAuthState("google", NOW);
    expect(takeOAuthState("outlook", state, NOW)).toBe(false);
    expect(takeOAuthState("google", state, NOW)).toBe(false);
  });
});
