import { describe, expect, it } from "vitest";
import { WEB_APP_URL } from "../service/settings";
import {
  carriesTokens,
  parseCalendarCallback,
  parseNotesExportCallback,
  parseOAuthError,
  parseSignInCode,
  parseTaskCallback,
} from "./deep-link-parsing";

describe("integration callbacks", () => {
  it("reads a calendar callback with the web application's redirect address", () => {
    expect(parseCalendarCallback("velka://auth/google-calendar?code=abc")).toEqual({
      provider: "google",
      code: "abc",
      state: "",
      redirectUri: `${WEB_APP_URL}/auth/calendars`,
    });
    expect(parseCalendarCallback("velka://auth/outlook-calendar?code=x%2Fy")?.code).toBe("x/y");
  });

  it.each([
    ["velka://auth/google-tasks?code=1", "google_tasks"],
    ["velka://auth/todoist?code=1", "todoist"],
    ["velka://auth/ticktick?code=1", "ticktick"],
    ["velka://auth/linear?code=1", "linear"],
  ])("%s is a task-application callback of %s", (url, provider) => {
    expect(parseTaskCallback(url)).toEqual({ provider, code: "1", state: "" });
    expect(parseCalendarCallback(url)).toBeNull();
    expect(parseNotesExportCallback(url)).toBeNull();
  });

  it("reads notes-application callbacks", () => {
    expect(parseNotesExportCallback("velka://auth/slack?code=s1")).toEqual({
      provider: "slack",
      code: "s1",
      state: "",
    });
    expect(parseNotesExportCallback("velka://auth/notion?code=n1&state=a1.desktop.notion")).toEqual(
      { provider: "notion", code: "n1", state: "a1.desktop.notion" },
    );
  });

  it.each([
    "velka://auth/linear?code=",
    "velka://auth/other?code=1",
    "velka://auth/linear/extra?code=1",
    "not a url",
  ])("%s matches no callback", (url) => {
    expect(parseCalendarCallback(url)).toBeNull();
    expect(parseTaskCallback(url)).toBeNull();
    expect(parseNotesExportCallback(url)).toBeNull();
  });
});

describe("authorisation errors", () => {
  it.each([
    [
      "velka://auth/notion?error=access_denied&error_description=Denied%20here",
      { error: "access_denied", description: "Denied here" },
    ],
    [
      "velka://auth/notion?error=access_denied&error_code=42",
      { error: "access_denied", description: "42" },
    ],
    ["velka://auth/linear?error=server_error", { error: "server_error", description: "" }],
    [
      "velka://auth/callback?error=from_query&error_description=q#error=from_fragment&error_code=7",
      { error: "from_fragment", description: "7" },
    ],
    ["velka://auth/callback#error=&x=1", null],
    ["velka://auth/linear?code=", null],
  ])("%s", (url, expected) => {
    expect(parseOAuthError(url)).toEqual(expected);
  });
});

describe("sign-in links", () => {
  it.each([
    ["velka://auth/callback#access_token=a&refresh_token=r&expires_in=3600", true],
    ["velka://anything?x=1#refresh_token=r", true],
    ["velka://auth/callback?code=c1&access_token=a", true],
    ["velka://auth/callback?code=c1#token_type=bearer", false],
    ["velka://auth/callback?code=c1", false],
  ])("%s carries tokens: %s", (url, expected) => {
    expect(carriesTokens(url)).toBe(expected);
  });

  it("takes a sign-in code only on the sign-in route", () => {
    expect(parseSignInCode("velka://auth/callback?code=c1")).toBe("c1");
    expect(parseSignInCode("velka://auth/google-calendar?code=c1")).toBeNull();
    expect(parseSignInCode("velka://auth/callback?code=")).toBeNull();
    expect(parseSignInCode("https://auth/callback?code=c1")).toBeNull();
    expect(parseSignInCode("velka://auth/callback/?code=c1")).toBeNull();
  });
});
