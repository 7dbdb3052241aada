import { afterEach, describe, expect, it, vi } from "vitest";
import {
  SERVICE_PUBLIC_KEY,
  SERVICE_UNREACHABLE_TEXT,
  SERVICE_URL,
  ServiceUnreachableError,
} from "../platform/service";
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

  it.each([200, 502])(
    "fails a non-JSON answer (%i) without the engine's text, which goes to the log",
    async (status) => {
      const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
      answer(status, "<html>");
      const failure = await callAuthFunction("auth-verify-otp", {}).catch((error) => error);
      expect(failure).toBeInstanceOf(Error);
      expect(failure.message).toBe("");
      expect(warn).toHaveBeenCalledWith(
        `[auth] auth-verify-otp answered ${status} without JSON:`,
        expect.any(SyntaxError),
      );
    },
  );

  it("fails a request that never reached the service with the user's text", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const cause = new TypeError("Load failed");
    vi.stubGlobal("fetch", vi.fn().mockRejectedValue(cause));
    const failure = await callAuthFunction("auth-send-otp", {}).catch((error) => error);
    expect(failure).toBeInstanceOf(ServiceUnreachableError);
    expect(failure.message).toBe(SERVICE_UNREACHABLE_TEXT);
    expect(warn).toHaveBeenCalledWith("[auth] auth-send-otp did not reach the service:", cause);
  });
});
