import { act, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { i18nInit } from "../platform/i18n";
import { ThemeProvider } from "../platform/providers/ThemeProvider";
import { ToastProvider } from "../platform/providers/ToastProvider";
import { LoginPage } from "./LoginPage";
import { BROWSER_FAILED_TEXT } from "./sign-in-errors";

const startProviderSignIn = vi.hoisted(() => vi.fn());
vi.mock("../platform/auth/sign-in", () => ({ startProviderSignIn }));
const openInBrowser = vi.hoisted(() => vi.fn(async () => true));
vi.mock("../platform/native/open-external", () => ({ openInBrowser }));

beforeAll(() => {
  i18nInit();
});

function renderLogin() {
  render(
    <MemoryRouter initialEntries={["/login"]}>
      <ThemeProvider>
        <ToastProvider>
          <LoginPage />
        </ToastProvider>
      </ThemeProvider>
    </MemoryRouter>,
  );
}

function callbackError(detail: { error: string; description: string }) {
  act(() => {
    window.dispatchEvent(new CustomEvent("oauth-callback-error", { detail }));
  });
}

describe("LoginPage", () => {
  it("shows an authorisation error that comes back through a deep link", () => {
    renderLogin();
    callbackError({ error: "access_denied", description: "Denied here" });
    expect(screen.getByRole("alert")).toHaveTextContent("Denied here");
    callbackError({ error: "access_denied", description: "" });
    expect(screen.getByRole("alert")).toHaveTextContent("access_denied");
    callbackError({ error: "", description: "" });
    expect(screen.getByRole("alert")).toHaveTextContent("Sign in was cancelled.");
  });

  it("opens the provider's sign-in in the browser, or shows why it could not start", async () => {
    renderLogin();
    startProviderSignIn.mockResolvedValueOnce({
      url: "https://service.example/auth/v1/authorize?provider=google",
    });
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Continue with Google" }));
    });
    expect(startProviderSignIn).toHaveBeenCalledWith("google");
    expect(openInBrowser).toHaveBeenCalledWith(
      "https://service.example/auth/v1/authorize?provider=google",
    );
    expect(screen.queryByRole("status")).toBeNull();

    startProviderSignIn.mockResolvedValueOnce({ error: null });
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Continue with Apple" }));
    });
    expect(screen.getByRole("alert")).toHaveTextContent("Failed to start login");
    expect(openInBrowser).toHaveBeenCalledTimes(1);
  });

  it("says what to do when no browser opens for the provider's sign-in", async () => {
    renderLogin();
    startProviderSignIn.mockResolvedValueOnce({ url: "https://service.example/auth/v1/authorize" });
    openInBrowser.mockResolvedValueOnce(false);
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Continue with Apple" }));
    });
    expect(screen.getByRole("status")).toHaveTextContent(BROWSER_FAILED_TEXT);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("refuses blank credentials before asking the service", () => {
    renderLogin();
    fireEvent.click(screen.getByRole("button", { name: "Continue with Email" }));
    fireEvent.change(screen.getByLabelText("Email address"), {
      target: { value: "ada@example.com" },
    });
    fireEvent.change(screen.getByLabelText("Password"), { target: { value: "      " } });
    fireEvent.submit(screen.getByRole("button", { name: "Sign In" }));
    expect(screen.getByRole("alert")).toHaveTextContent("Please enter email and password");
  });

  describe("code modes", () => {
    const calls: Array<{ name: string; body: Record<string, string> }> = [];
    afterEach(() => {
      calls.length = 0;
      vi.unstubAllGlobals();
      vi.useRealTimers();
    });

    /** Answers every function call with `status` and `body`, recording what was sent. */
    function answerFunctions(status = 200, body = "{}") {
      vi.stubGlobal(
        "fetch",
        vi.fn(async (url: string, init: RequestInit) => {
          calls.push({ name: url.split("/").at(-1)!, body: JSON.parse(String(init.body)) });
          return new Response(body, { status });
        }),
      );
    }

    const type = (label: string, value: string) =>
      fireEvent.change(screen.getByLabelText(label), { target: { value } });
    const press = async (name: string) => {
      await act(async () => {
        fireEvent.click(screen.getByRole("button", { name }));
      });
    };

    async function openSignupCode() {
      answerFunctions();
      renderLogin();
      await press("Continue with Email");
      await press("Sign Up");
      type("Email address", " new@example.com ");
      type("Password (min 6 characters)", "pass word");
      await press("Create Account");
    }

    it("sends the sign-up, then keeps only six digits of the code", async () => {
      await openSignupCode();
      expect(calls).toEqual([
        {
          name: "auth-send-otp",
          body: { email: "new@example.com", type: "signup", password: "pass word" },
        },
      ]);
      expect(screen.getByRole("status")).toHaveTextContent(
        "A verification code has been sent to your email.",
      );
      type("Enter 6-digit code", "12a 3-4");
      expect(screen.getByLabelText("Enter 6-digit code")).toHaveValue("1234");
      expect(screen.getByRole("button", { name: "Verify & Sign In" })).toBeDisabled();
      type("Enter 6-digit code", "1234567");
      expect(screen.getByLabelText("Enter 6-digit code")).toHaveValue("123456");
      expect(screen.getByRole("button", { name: "Verify & Sign In" })).toBeEnabled();
    });

    it("resends with the password at sign-up and without it for a reset", async () => {
      await openSignupCode();
      await press("Didn't get the code? Resend");
      await press("Back");
      await press("Back");
      await press("Continue with Email");
      await press("Forgot password?");
      await press("Send Reset Code");
      await press("Didn't get the code? Resend");
      expect(calls.map((call) => call.body)).toEqual([
        { email: "new@example.com", type: "signup", password: "pass word" },
        { email: "new@example.com", type: "signup", password: "pass word" },
        { email: "new@example.com", type: "reset_password" },
        { email: "new@example.com", type: "reset_password" },
      ]);
      expect(screen.getByRole("status")).toHaveTextContent(
        "A new code has been sent to your email.",
      );
    });

    it("keeps e-mail and password across modes and empties the error line", async () => {
      renderLogin();
      await press("Continue with Email");
      type("Email address", "ada@example.com");
      type("Password", "      ");
      fireEvent.submit(screen.getByRole("button", { name: "Sign In" }));
      expect(screen.getByRole("alert")).toHaveTextContent("Please enter email and password");
      await press("Sign Up");
      expect(screen.queryByRole("alert")).toBeNull();
      expect(screen.getByLabelText("Email address")).toHaveValue("ada@example.com");
      expect(screen.getByLabelText("Password (min 6 characters)")).toHaveValue("      ");
      await press("Create Account");
      expect(screen.getByRole("alert")).toHaveTextContent("Please enter email and password");
    });

    it.each([
      [400, '{"error":"Invalid or expired code"}', "Invalid or expired code"],
      [500, "{}", "Request failed"],
    ])("shows a refused reset (%i) and stays", async (status, body, text) => {
      answerFunctions();
      renderLogin();
      await press("Continue with Email");
      await press("Forgot password?");
      type("Email address", "ada@example.com");
      await press("Send Reset Code");
      answerFunctions(status, body);
      type("Enter 6-digit code", "123456");
      type("New password (min 6 characters)", "fresh-pass");
      await press("Reset Password");
      expect(screen.getByRole("alert")).toHaveTextContent(text);
      expect(screen.getByLabelText("Enter 6-digit code")).toHaveValue("123456");
    });

    it("returns to sign-in 1.5 s after a reset, keeping only the e-mail", async () => {
      answerFunctions();
      renderLogin();
      await press("Continue with Email");
      type("Password", "old-pass");
      await press("Forgot password?");
      type("Email address", "ada@example.com");
      await press("Send Reset Code");
      vi.useFakeTimers();
      type("Enter 6-digit code", "123456");
      type("New password (min 6 characters)", "fresh-pass");
      await press("Reset Password");
      expect(screen.getByRole("status")).toHaveTextContent("Password reset successfully!");
      await act(async () => {
        vi.advanceTimersByTime(1500);
      });
      expect(screen.getByRole("heading", { name: "Sign in" })).toBeInTheDocument();
      expect(screen.getByLabelText("Email address")).toHaveValue("ada@example.com");
      expect(screen.getByLabelText("Password")).toHaveValue("");
      expect(screen.getByRole("status")).toHaveTextContent("Password reset. You can now sign in.");
      expect(calls.at(-1)).toEqual({
        name: "auth-verify-otp",
        body: {
          email: "ada@example.com",
          code: "123456",
          type: "reset_password",
          new_password: "fresh-pass",
        },
      });
    });
  });
});
