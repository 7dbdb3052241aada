import { describe, expect, it } from "vitest";
import { isRetryableStatus } from "./fetch-with-retry";
import { storageOrigin } from "./storage-origin";

describe("storageOrigin", () => {
  it.each([
    ["https://velka-notes.supabase.co", "https://velka-notes.storage.supabase.co"],
    ["https://velka-notes.supabase.co/rest/v1?x=1", "https://velka-notes.storage.supabase.co"],
    ["https://abc.storage.supabase.co:8443/", "https://abc.storage.supabase.co:8443"],
    ["http://127.0.0.1:54321", "http://127.0.0.1:54321"],
    ["https://notsupabase.co", "https://notsupabase.co"],
    ["https://supabase.co.example.org", "https://supabase.co.example.org"],
    ["not a url", "not a url"],
  ])("%s goes to %s", (url, origin) => {
    expect(storageOrigin(url)).toBe(origin);
  });
});

describe("isRetryableStatus", () => {
  it.each([
    [408, true],
    [425, true],
    [429, true],
    [500, true],
    [599, true],
    [200, false],
    [204, false],
    [401, false],
    [404, false],
    [409, false],
    [413, false],
    [600, false],
  ])("%i: %s", (status, retryable) => {
    expect(isRetryableStatus(status)).toBe(retryable);
  });
});
