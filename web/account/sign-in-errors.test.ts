import { AuthApiError, AuthRetryableFetchError } from "@supabase/supabase-js";
import { describe, expect, it } from "vitest";
import { SERVICE_UNREACHABLE_TEXT, ServiceUnreachableError } from "../platform/service";
import { describeSignInError, RATE_LIMIT_TEXT } from "./sign-in-errors";

function failure(message: string, status?: number) {
  return Object.assign(new Error(message), status === undefined ? {} : { status });
}

describe("describeSignInError", () => {
  it.each([
    [failure("Invalid login credentials", 400), "Invalid login credentials"],
    [failure("anything", 429), RATE_LIMIT_TEXT],
    [failure("TOO MANY REQUESTS"), RATE_LIMIT_TEXT],
    [failure("Email rate limit exceeded"), RATE_LIMIT_TEXT],
    [failure("Token refresh is rate limited (over_request_rate_limit)"), RATE_LIMIT_TEXT],
    [failure(""), "Sign in failed"],
    ["a plain text", "Sign in failed"],
    [{ status: "429" }, RATE_LIMIT_TEXT],
    [new AuthRetryableFetchError("Load failed", 0), SERVICE_UNREACHABLE_TEXT],
    [new AuthRetryableFetchError("TypeError: Failed to fetch", 0), SERVICE_UNREACHABLE_TEXT],
    [new AuthRetryableFetchError("<html>Bad gateway</html>", 502), SERVICE_UNREACHABLE_TEXT],
    [new ServiceUnreachableError(new TypeError("Load failed")), SERVICE_UNREACHABLE_TEXT],
    [
      new AuthApiError("Invalid login credentials", 400, "invalid_credentials"),
      "Invalid login credentials",
    ],
  ])("%s gives %s", (input, expected) => {
    expect(describeSignInError(input, "Sign in failed")).toBe(expected);
  });
});
