// Which code the main window loads: the sign-in page parses neither the signed-in frame nor any
// signed-in page; signing in loads the frame and the page it shows, and no other page.
import { screen, waitFor } from "@testing-library/react";
import { beforeAll, beforeEach, expect, it, vi } from "vitest";
import { LoginPage } from "../../account/pages";
import { NotesListPage } from "../../notes/pages";
import { i18nInit } from "../../platform/i18n";
import { SignedInFrame } from "./RequireAuth";
import { authState, renderRoutes, routesTree } from "./test-frame";

const evaluated = vi.hoisted(() => new Set<string>());

vi.mock("../layout/SignedInFrame", async (original) => {
  evaluated.add("SignedInFrame");
  return original();
});
vi.mock("../../notes/list/NotesListPage", async (original) => {
  evaluated.add("NotesListPage");
  return original();
});
vi.mock("../../account/settings/SettingsPage", async (original) => {
  evaluated.add("SettingsPage");
  return original();
});
vi.mock("../../notes/memory/memory-access", () => ({
  fetchMemoryAccess: vi.fn(async () => false),
}));
vi.mock("../layout/use-device-shop-entry", () => ({ useDeviceShopEntry: () => false }));

beforeAll(async () => {
  i18nInit();
  await LoginPage.preload();
});

beforeEach(() => {
  localStorage.setItem("velka_desktop_whats_new_seen_version", "2");
});

it("loads the signed-in frame and a page's code only once that page is shown", async () => {
  const view = renderRoutes("/", authState("signed-out"));
  expect(await screen.findByText("Continue with Email")).toBeInTheDocument();
  expect([...evaluated]).toEqual([]);

  view.rerender(routesTree("/login", authState("signed-in")));
  // The render has asked for both modules; the test waits for them as the window would.
  await SignedInFrame.preload();
  await NotesListPage.preload();
  await waitFor(() =>
    expect(document.querySelector("[data-page]")?.getAttribute("data-page")).toBe("NotesListPage"),
  );
  expect([...evaluated].sort()).toEqual(["NotesListPage", "SignedInFrame"]);
});
