import { afterEach, describe, expect, it, vi } from "vitest";
import { applyOverlayWindowBehavior, isDesktopRuntime, isOverlayWindow } from "./desktop-runtime";
import { installFakeBridge, removeFakeBridge } from "../native/testing";

function visit(search: string) {
  window.history.replaceState(null, "", `/${search}`);
}

afterEach(() => {
  removeFakeBridge();
  visit("");
});

describe("isDesktopRuntime", () => {
  it("is true exactly when the host's bridge is present", () => {
    expect(isDesktopRuntime()).toBe(false);
    installFakeBridge();
    expect(isDesktopRuntime()).toBe(true);
  });
});

describe("isOverlayWindow", () => {
  it.each([
    // search, window label (null: no bridge), expected
    ["", null, false],
    ["", "main", false],
    ["?velka-window=info-toast", null, true],
    ["?velka-window=", "main", true],
    ["?velka-window=Meeting-Toast", "main", true],
    ["?tab=notes", "recording-indicator", true],
    ["", "meeting-toast-abc", true],
  ])("address %j in window %j: %j", (search, label, expected) => {
    visit(search);
    if (label !== null) installFakeBridge({ label });
    expect(isOverlayWindow()).toBe(expected);
  });
});

describe("applyOverlayWindowBehavior", () => {
  it("does nothing outside the desktop app", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await expect(applyOverlayWindowBehavior("info-toast")).resolves.toBeUndefined();
    expect(warn).not.toHaveBeenCalled();
  });

  it("asks the host to apply the behaviour to the labelled window", async () => {
    const bridge = installFakeBridge({ commands: { apply_overlay_window_behavior: () => null } });
    await applyOverlayWindowBehavior("meeting-toast-standup_42");
    expect(bridge.calls).toEqual([
      { cmd: "apply_overlay_window_behavior", args: { label: "meeting-toast-standup_42" } },
    ]);
  });

  it("logs a failure instead of passing it on", async () => {
    installFakeBridge({
      commands: {
        apply_overlay_window_behavior: () => {
          throw "window not found";
        },
      },
    });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await expect(applyOverlayWindowBehavior("info-toast")).resolves.toBeUndefined();
    expect(warn).toHaveBeenCalledWith(
      "[overlay] apply_overlay_window_behavior failed:",
      "window not found",
    );
  });
});
