// Under React's strict mode (the development server) every effect runs, is undone and runs
// again: What's New must still open by itself, once per page load, also when the sidebar that
// scheduled the opening is replaced before or after it opens.
import { act, fireEvent, render, screen } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, beforeAll, beforeEach, expect, it, vi } from "vitest";
import { i18nInit } from "../../platform/i18n";
import { WHATS_NEW_AUTO_OPEN_DELAY_MS } from "./Sidebar";

vi.mock("../../notes/memory/memory-access", () => ({
  fetchMemoryAccess: vi.fn(async () => false),
}));
vi.mock("./use-device-shop-entry", () => ({ useDeviceShopEntry: () => false }));

const SEEN_KEY = "velka_desktop_whats_new_seen_version";

/** The signed-in routes of a fresh page load: the sidebar's once-per-load flag starts unset. */
async function loadPage() {
  vi.resetModules();
  const { authState, loadAllPages, routesTree } = await import("../routes/test-frame");
  await loadAllPages();
  return () => render(<StrictMode>{routesTree("/", authState("signed-in"))}</StrictMode>);
}

function resizeTo(width: number) {
  act(() => {
    window.innerWidth = width;
    window.dispatchEvent(new Event("resize"));
  });
}

beforeAll(() => {
  i18nInit();
});

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
  localStorage.clear();
  window.innerWidth = WIDE;
});

const WIDE = window.innerWidth;

it("opens What's New by itself once per page load under strict mode", async () => {
  const renderSignedIn = await loadPage();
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

it("opens What's New once when the sidebar turns into the drawer before the opening", async () => {
  const renderSignedIn = await loadPage();
  renderSignedIn();
  await act(async () => vi.advanceTimersByTimeAsync(WHATS_NEW_AUTO_OPEN_DELAY_MS / 2));
  resizeTo(450);
  expect(screen.getByTestId("drawer")).toBeInTheDocument();
  await act(async () => vi.advanceTimersByTimeAsync(5000));
  expect(screen.getAllByRole("dialog", { name: "What's New" })).toHaveLength(1);
});

it("keeps the opened What's New open in the sidebar that replaces the one that opened it", async () => {
  const renderSignedIn = await loadPage();
  renderSignedIn();
  await act(async () => vi.advanceTimersByTimeAsync(WHATS_NEW_AUTO_OPEN_DELAY_MS));
  expect(screen.getByRole("dialog", { name: "What's New" })).toBeInTheDocument();
  resizeTo(450);
  expect(screen.getByTestId("drawer")).toBeInTheDocument();
  await act(async () => vi.advanceTimersByTimeAsync(5000));
  expect(screen.getAllByRole("dialog", { name: "What's New" })).toHaveLength(1);
  fireEvent.keyDown(window, { key: "Escape" });
  expect(screen.queryByRole("dialog")).toBeNull();
  resizeTo(WIDE);
  await act(async () => vi.advanceTimersByTimeAsync(5000));
  expect(screen.queryByRole("dialog")).toBeNull();
});
