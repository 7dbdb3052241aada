import { act, fireEvent, render, screen } from "@testing-library/react";
import type { ReactNode } from "react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { MemoryStoreProvider } from "../../notes/memory/MemoryStoreProvider";
import { AuthContext } from "../../platform/auth/AuthProvider";
import { i18nInit } from "../../platform/i18n";
import { ThemeProvider } from "../../platform/providers/ThemeProvider";
import { DEVICE_SHOP_URL, WEB_APP_URL } from "../../platform/service/settings";
import { authState } from "../routes/test-frame";
import { AssistantAvailabilityProvider } from "./AssistantAvailabilityProvider";
import { Sidebar } from "./Sidebar";

vi.mock("./use-device-shop-entry", () => ({
  useDeviceShopEntry: (userId: string | null) => userId === "user-1",
}));

const openUrl = vi.hoisted(() => vi.fn(async (_url: string) => undefined));
vi.mock("../../platform/native/open-external", () => ({ openExternalUrl: openUrl }));

function Frame({ children, access }: { children: ReactNode; access: () => Promise<boolean> }) {
  return (
    <MemoryRouter>
      <AuthContext.Provider value={authState("signed-in")}>
        <ThemeProvider>
          <MemoryStoreProvider requestAccess={access}>
            <AssistantAvailabilityProvider>{children}</AssistantAvailabilityProvider>
          </MemoryStoreProvider>
        </ThemeProvider>
      </AuthContext.Provider>
    </MemoryRouter>
  );
}

function renderSidebar(access: () => Promise<boolean> = async () => false) {
  return render(
    <Frame access={access}>
      <Sidebar />
    </Frame>,
  );
}

beforeAll(() => {
  i18nInit();
});

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("What's New", () => {
  it("shows the dot and opens once per page load, 800 ms after the first sidebar; closing marks it seen", () => {
    const first = renderSidebar();
    expect(screen.getByTestId("whats-new-dot")).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(799));
    expect(screen.queryByRole("dialog")).toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.getByRole("dialog", { name: "What's New" })).toBeInTheDocument();

    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.queryByTestId("whats-new-dot")).toBeNull();
    expect(localStorage.getItem("velka_desktop_whats_new_seen_version")).toBe("2");
    first.unmount();

    localStorage.removeItem("velka_desktop_whats_new_seen_version");
    renderSidebar();
    expect(screen.getByTestId("whats-new-dot")).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(5000));
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("sidebar", () => {
  it("offers Memory once the memory store reports access", async () => {
    localStorage.setItem("velka_desktop_whats_new_seen_version", "2");
    renderSidebar(async () => true);
    await act(async () => undefined);
    expect(screen.getByRole("link", { name: "Memory" })).toBeInTheDocument();
  });

  it("opens the web dashboard and the device shop in the browser", async () => {
    localStorage.setItem("velka_desktop_whats_new_seen_version", "2");
    renderSidebar();
    await act(async () => undefined);
    expect(screen.queryByRole("link", { name: "Memory" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Web Dashboard" }));
    fireEvent.click(screen.getByRole("button", { name: "Get Velka" }));
    expect(openUrl.mock.calls.map(([url]) => url)).toEqual([WEB_APP_URL, DEVICE_SHOP_URL]);
    expect(screen.getByText("ada@example.com")).toHaveAttribute("title", "ada@example.com");
  });
});
