// Under React's strict mode (the development server) every effect runs, is undone and runs
// again: What's New must still open by itself, once per page load.
import { act, fireEvent, render, screen } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, beforeAll, beforeEach, expect, it, vi } from "vitest";
import { i18nInit } from "../../platform/i18n";
import { authState, routesTree } from "../routes/test-frame";
import { WHATS_NEW_AUTO_OPEN_DELAY_MS } from "./Sidebar";

vi.mock("../../notes/memory/memory-access", () => ({
  fetchMemoryAccess: vi.fn(async () => false),
}));
vi.mock("./use-device-shop-entry", () => ({ useDeviceShopEntry: () => false }));

const SEEN_KEY = "velka_desktop_whats_new_seen_version";

function renderSignedIn() {
  return render(<StrictMode>{routesTree("/", authState("signed-in"))}</StrictMode>);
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

it("opens What's New by itself once per page load under strict mode", async () => {
  const first = renderSignedIn();
  await act(async () => vi.advanceTimersByTimeAsync(WHATS_NEW_AUTO_OPEN_DELAY_MS - 1));
  expect(screen.queryByRole("dialog")).toBeNull();
  await act(async () => vi.advanceTimersByTimeAsync(1));
  expect(screen.getByRole("dialog", { name: "What's New" })).toBeInTheDocument();

  fireEvent.keyDown(window, { key: "Escape" });
  expect(screen.queryByRole("dialog")).toBeNull();
  expect(localStorage.getItem(SEEN_KEY)).toBe("2");
  first.unmount();

  localStorage.removeItem(SEEN_KEY);
  renderSignedIn();
  await act(async () => vi.advanceTimersByTimeAsync(5000));
  expect(screen.getByTestId("whats-new-dot")).toBeInTheDocument();
  expect(screen.queryByRole("dialog")).toBeNull();
});
