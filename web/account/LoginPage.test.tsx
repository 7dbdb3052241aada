import { act, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { beforeAll, describe, expect, it, vi } from "vitest";
import { i18nInit } from "../platform/i18n";
import { ThemeProvider } from "../platform/providers/ThemeProvider";
import { LoginPage } from "./LoginPage";

const startProviderSignIn = vi.hoisted(() => vi.fn());
vi.mock("../platform/auth/sign-in", () => ({ startProviderSignIn }));
const openExternalUrl = vi.hoisted(() => vi.fn(async () => undefined));
vi.mock("../platform/native/open-external", () => ({ openExternalUrl }));

beforeAll(() => {
  i18nInit();
});

function renderLogin() {
  render(
    <MemoryRouter initialEntries={["/login"]}>
      <ThemeProvider>
        <LoginPage />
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
    expect(openExternalUrl).toHaveBeenCalledWith(
      "https://service.example/auth/v1/authorize?provider=google",
    );

    startProviderSignIn.mockResolvedValueOnce({ error: null });
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Continue with Apple" }));
    });
    expect(screen.getByRole("alert")).toHaveTextContent("Failed to start login");
    expect(openExternalUrl).toHaveBeenCalledTimes(1);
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
});
