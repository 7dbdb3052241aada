import { afterEach, describe, expect, it, vi } from "vitest";
import { SERVICE_PUBLIC_KEY, SERVICE_URL } from "../platform/service";
import { callAuthFunction, codeDigits } from "./auth-functions";

afterEach(() => vi.unstubAllGlobals());

describe("codeDigits", () => {
  it.each([
    ["12a 3-4", "1234"],
    ["1234567", "123456"],
    ["abc", ""],
  ])("keeps the digits of %j", (typed, kept) => expect(codeDigits(typed)).toBe(kept));
});

describe("callAuthFunction", () => {
  function answer(status: number, body: string) {
    const fetch = vi.fn(async () => new Response(body, { status }));
    vi.stubGlobal("fetch", fetch);
    return fetch;
  }

  it("posts JSON with the public key and no Authorization header", async () => {
    const fetch = answer(200, "{}");
    await callAuthFunction("auth-send-otp", { email: "a@b.c", type: "reset_password" });
    expect(fetch).toHaveBeenCalledWith(`${SERVICE_URL}/functions/v1/auth-send-otp`, {
      method: "POST",
      headers: { "Content-Type": "application/json", "apikey": SERVICE_PUBLIC_KEY },
      body: JSON.stringify({ email: "a@b.c", type: "reset_password" }),
    });
  });

  it.each([
    [400, '{"error":"Invalid or expired code"}', "Invalid or expired code"],
    [500, "{}", "Request failed"],
    [502, '{"error":""}', "Request failed"],
  ])("fails a status %i with the answer's error or Request failed", async (status, body, text) => {
    answer(status, body);
    await expect(callAuthFunction("auth-verify-otp", {})).rejects.toThrow(text);
  });

  it("fails a non-JSON answer with its own message", async () => {
    answer(200, "<html>");
    await expect(callAuthFunction("auth-verify-otp", {})).rejects.toThrow(SyntaxError);
  });
});
