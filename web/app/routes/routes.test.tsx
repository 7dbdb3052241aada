import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { i18nInit } from "../../platform/i18n";
import { authState, loadAllPages, locations, renderRoutes, routesTree } from "./test-frame";

vi.mock("../../notes/memory/memory-access", () => ({
  fetchMemoryAccess: vi.fn(async () => false),
}));
vi.mock("../layout/use-device-shop-entry", () => ({ useDeviceShopEntry: () => false }));

beforeAll(async () => {
  i18nInit();
  await loadAllPages();
});

beforeEach(() => {
  // The What's New dialog counts as seen, so that it does not open over the pages.
  localStorage.setItem("velka_desktop_whats_new_seen_version", "2");
});

function page(): string | null {
  return document.querySelector("[data-page]")?.getAttribute("data-page") ?? null;
}

describe("route guards", () => {
  it("show the full-window spinner while the session is loading", () => {
    renderRoutes("/settings", authState("loading"));
    expect(screen.getByRole("status", { name: "Loading" })).toBeInTheDocument();
    expect(screen.getByTestId("location")).toHaveTextContent("/settings");
  });

  it.each(["/", "/settings/webhooks", "/notes/7"])(
    "send a signed-out user from %s to the sign-in page",
    async (path) => {
      renderRoutes(path, authState("signed-out"));
      await screen.findByText("Continue with Google");
      expect(screen.getByTestId("location")).toHaveTextContent("/login");
    },
  );

  it("send a signed-in user from the sign-in page home", async () => {
    renderRoutes("/login", authState("signed-in"));
    await waitFor(() => expect(page()).toBe("NotesListPage"));
    expect(screen.getByTestId("location")).toHaveTextContent("/");
  });

  it("show the sign-in page to a signed-out user", async () => {
    renderRoutes("/login", authState("signed-out"));
    expect(await screen.findByText("Continue with Email")).toBeInTheDocument();
  });

  it.each([
    ["/notes/42", "NotePage", null],
    ["/shared/tok-1", "SharedNotePage", null],
    ["/integrations", "IntegrationsPage", null],
    ["/settings/invite", "ReferralsPage", null],
    ["/reminders", "TaskAppsPage", null],
  ])("mount %s as %s for a signed-in user", async (path, name, parameter) => {
    renderRoutes(path, authState("signed-in"));
    await waitFor(() => expect(page()).toBe(name));
    if (parameter) expect(screen.getByText(parameter)).toBeInTheDocument();
  });

  it("replace a path outside the table by / without a history entry", async () => {
    renderRoutes("/no/such/page", authState("signed-in"));
    await waitFor(() => expect(page()).toBe("NotesListPage"));
    expect(locations.at(-1)).toBe("/");
    expect(locations).not.toContain("/login");
  });

  it("send /activity home on a platform without the assistant", async () => {
    renderRoutes("/activity", authState("signed-in"));
    await waitFor(() => expect(page()).toBe("NotesListPage"));
  });

  it("leave a guarded page for the sign-in page when the user signs out", async () => {
    const view = renderRoutes("/chat", authState("signed-in"));
    await waitFor(() => expect(page()).toBe("ChatPage"));
    view.rerender(routesTree("/chat", authState("signed-out")));
    await screen.findByText("Continue with Google");
    expect(screen.getByTestId("location")).toHaveTextContent("/login");
  });
});

describe("layout", () => {
  function setWidth(width: number) {
    Object.defineProperty(window, "innerWidth", { configurable: true, value: width });
  }

  it("shows the drawer's menu button below 640 px; widening shows the column and closes the drawer", async () => {
    setWidth(639);
    renderRoutes("/", authState("signed-in"));
    const menu = await screen.findByRole("button", { name: "Open menu" });
    expect(screen.getByTestId("drawer")).toHaveAttribute("data-open", "false");
    fireEvent.click(menu);
    expect(screen.getByTestId("drawer")).toHaveAttribute("data-open", "true");
    act(() => {
      setWidth(640);
      window.dispatchEvent(new Event("resize"));
    });
    expect(screen.queryByRole("button", { name: "Open menu" })).toBeNull();
    expect(screen.queryByTestId("drawer")).toBeNull();
    expect(screen.getAllByRole("complementary", { name: "Sidebar" })).toHaveLength(1);
    act(() => {
      setWidth(639);
      window.dispatchEvent(new Event("resize"));
    });
    expect(screen.getByTestId("drawer")).toHaveAttribute("data-open", "false");
  });

  it("navigates from the open drawer and closes it", async () => {
    setWidth(450);
    renderRoutes("/", authState("signed-in"));
    fireEvent.click(await screen.findByRole("button", { name: "Open menu" }));
    fireEvent.click(screen.getByRole("link", { name: "Templates" }));
    await waitFor(() => expect(page()).toBe("TemplatesPage"));
    expect(screen.getByTestId("drawer")).toHaveAttribute("data-open", "false");
  });

  it("logs out from the sidebar", async () => {
    setWidth(1024);
    const signOut = vi.fn(async () => undefined);
    renderRoutes("/", authState("signed-in", signOut));
    fireEvent.click(await screen.findByRole("button", { name: "Log Out" }));
    expect(signOut).toHaveBeenCalledTimes(1);
  });
});
