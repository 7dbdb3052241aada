import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { memoryApi } from "../../notes/memory/memory-api";
import { removeFakeBridge } from "../../platform/native/testing";
import { ToastProvider } from "../../platform/providers/ToastProvider";
import { ActivityPage } from "./ActivityPage";
import { candidate, installActivityDouble, type ActivityDouble } from "./activity-test-support";
import { HUD_HOTKEY_PRESETS } from "./hotkey-presets";

vi.mock("../../notes/memory/memory-api", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../../notes/memory/memory-api")>();
  return { ...actual, memoryApi: { ...actual.memoryApi, remember: vi.fn() } };
});

const remember = vi.mocked(memoryApi.remember);
let native: ActivityDouble;

beforeEach(() => {
  native = installActivityDouble();
});
afterEach(removeFakeBridge);

async function renderPage() {
  render(
    <ToastProvider>
      <ActivityPage />
    </ToastProvider>,
  );
  await screen.findByRole("heading", { name: "Brimwatch" });
}

const switchNamed = (name: string) => screen.getByRole("switch", { name });
const states = () =>
  ["Use Brimwatch", "Capture activity", "Also read on-screen text", "Speech to text"].map((name) =>
    switchNamed(name).getAttribute("aria-checked"),
  );
const toast = (text: string) => screen.findByText(text, { selector: "[role=status] span" });
const click = (element: HTMLElement) => act(async () => fireEvent.click(element));

describe("ActivityPage", () => {
  it("draws with its fallbacks after a failed load, and asks for no permission then", async () => {
    native.fail("activity_status", "activity flags not initialized");
    native.fail("activity_hotkey_status", "activity flags not initialized");
    await renderPage();
    expect(await toast("Failed to load activity")).toBeInTheDocument();
    expect(states()).toEqual(["true", "false", "false", "true"]);
    expect(screen.getByRole("button", { name: "Grant Accessibility permission" })).toBeVisible();
    expect(screen.getByText(/macOS only asks once per app/)).toBeVisible();
    expect(screen.getAllByText("Shortcuts inactive until Accessibility is granted.")).toHaveLength(
      3,
    );
    expect(screen.getByRole("button", { name: /Hold Fn/, pressed: true })).toBeVisible();

    native.heal("activity_status");
    await click(switchNamed("Capture activity"));
    expect(native.argsOf("activity_request_accessibility")).toEqual([]);
    expect(native.argsOf("activity_set_enabled")).toEqual([
      { enabled: true, captureText: false, brimwatchEnabled: true },
    ]);
  });

  it("turns Brimwatch on with capture and text, asking for the permission first", async () => {
    native.flags.brimwatchEnabled = false;
    await renderPage();
    await click(switchNamed("Use Brimwatch"));
    expect(native.bridge.calls.map(({ cmd }) => cmd).slice(3)).toEqual([
      "activity_request_accessibility",
      "activity_set_enabled",
      "activity_status",
      "activity_list_candidates",
      "activity_hotkey_status",
    ]);
    expect(native.argsOf("activity_set_enabled")).toEqual([
      { enabled: true, captureText: true, brimwatchEnabled: true },
    ]);
    await waitFor(() => expect(states()).toEqual(["true", "true", "true", "true"]));

    native.flags.captureText = false;
    await click(screen.getByRole("button", { name: "Refresh" }));
    await click(switchNamed("Use Brimwatch"));
    expect(native.argsOf("activity_set_enabled")[1]).toEqual({
      enabled: true,
      captureText: false,
      brimwatchEnabled: false,
    });
  });

  it("keeps a switch as it was and names the action when it fails", async () => {
    native.fail("activity_set_dictation_enabled");
    await renderPage();
    await click(switchNamed("Speech to text"));
    expect(await toast("Failed to toggle speech to text")).toBeInTheDocument();
    expect(switchNamed("Speech to text")).toHaveAttribute("aria-checked", "true");
  });

  it("sets a shortcut with the defaults of empty lists and shows the answer without a reload", async () => {
    native.flags.axAuthorized = true;
    native.hotkeys = { hud: [HUD_HOTKEY_PRESETS[0]], dictation: [], field: [], running: true };
    await renderPage();
    const loads = native.argsOf("activity_status").length;
    await click(screen.getAllByRole("button", { name: "⌥ Space" })[0]);
    expect(native.argsOf("activity_set_hotkeys")).toEqual([
      {
        hud: [HUD_HOTKEY_PRESETS[3]],
        dictation: [{ kind: "hold", keyCode: 63, mods: [], label: "Hold Fn" }],
        field: [{ kind: "double-tap", keyCode: 58, mods: [], label: "Double-tap Left Option" }],
      },
    ]);
    expect(native.argsOf("activity_request_accessibility")).toEqual([]);
    expect(screen.getByRole("button", { name: /⌥ Space/, pressed: true })).toBeVisible();
    expect(native.argsOf("activity_status")).toHaveLength(loads);
  });

  it("shows the fixed text when the native side refuses a shortcut", async () => {
    native.fail("activity_set_hotkeys", "hud: expected at least one binding");
    await renderPage();
    await click(screen.getAllByRole("button", { name: "⌥ Space" })[0]);
    expect(await toast("Failed to set shortcut")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: /⌘ Space/, pressed: true })).toBeVisible();
  });

  it.each([
    [[], "No new durable memories found yet"],
    [[["Figma", 3_600_000]], "Found 1 new memory suggestion"],
    [
      [
        ["Figma", 3_600_000],
        ["Shopify", 3_600_000],
      ],
      "Found 2 new memory suggestions",
    ],
  ] as const)("finding memories in %j says %s", async (usage, text) => {
    native.usage = usage.map(([app, ms]) => [app, ms]);
    await renderPage();
    await click(screen.getByRole("button", { name: "Find memories" }));
    expect(await toast(text)).toBeInTheDocument();
    expect(screen.queryAllByRole("listitem")).toHaveLength(usage.length);
  });

  it("keeps a suggestion whose approval fails, with the failure's message", async () => {
    native.candidates = [candidate(1, "The user runs a Shopify store.")];
    remember.mockRejectedValue(new Error("Memory is busy"));
    await renderPage();
    const loads = native.argsOf("activity_list_candidates").length;
    await click(screen.getByRole("button", { name: "Add" }));
    expect(await toast("Memory is busy")).toBeInTheDocument();
    expect(native.candidates[0].status).toBe("pending");
    expect(screen.getByRole("button", { name: "Add" })).toBeEnabled();
    expect(native.argsOf("activity_list_candidates")).toHaveLength(loads);
  });

  it("lists a suggestion left approved, adds it on a new try and lets another be dismissed", async () => {
    native.candidates = [
      candidate(1, "The user uses email heavily for work.", "synced"),
      candidate(2, "The user runs a Shopify store.", "approved"),
      candidate(3, "The user manages business accounting."),
      candidate(4, "The user does design work (uses Figma).", "rejected"),
    ];
    remember.mockResolvedValue({});
    await renderPage();
    const suggested = () =>
      within(screen.getByRole("region", { name: "Suggested memories" }))
        .queryAllByRole("listitem")
        .map((item) => item.querySelector("p")?.textContent);
    const added = () =>
      within(screen.getByRole("region", { name: "Added to memory" }))
        .getAllByRole("listitem")
        .map((item) => item.textContent);
    expect(suggested()).toEqual([
      "The user manages business accounting.",
      "The user runs a Shopify store.",
    ]);
    expect(added()).toEqual(["The user uses email heavily for work."]);

    const [, approvedRow] = screen.getAllByRole("button", { name: "Add" });
    await click(approvedRow);
    expect(await toast("Added to your memory")).toBeInTheDocument();
    expect(added()).toEqual([
      "The user runs a Shopify store.",
      "The user uses email heavily for work.",
    ]);

    await click(screen.getByRole("button", { name: "Dismiss" }));
    expect(suggested()).toEqual([]);
    expect(
      screen.getByText("No suggestions yet. Use your Mac normally, then tap “Find memories”."),
    ).toBeVisible();
    expect(native.candidates.map(({ status }) => status)).toEqual([
      "synced",
      "synced",
      "rejected",
      "rejected",
    ]);
  });

  it("opens the accessibility settings with a note, then reloads", async () => {
    native.flags.axAuthorized = true;
    await renderPage();
    expect(screen.queryByText(/macOS only asks once per app/)).toBeNull();
    await click(screen.getByRole("button", { name: "Open Accessibility settings" }));
    expect(
      await toast("Opened System Settings. Enable Accessibility for Velka, then return here."),
    ).toBeInTheDocument();
    expect(native.argsOf("activity_request_accessibility")).toHaveLength(1);
    expect(native.argsOf("activity_status")).toHaveLength(2);
  });
});
