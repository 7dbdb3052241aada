import { describe, expect, it, vi } from "vitest";
import { hasUnseenWhatsNew, markWhatsNewSeen, readSeenWhatsNewVersion } from "./whats-new";

describe("What's New seen-state", () => {
  it.each([
    [null, 0, true],
    ["1", 1, true],
    ["2", 2, false],
    ["3", 3, false],
    ["2abc", 2, false],
    ["abc", 0, true],
  ])("stored %s reads as %s (unseen: %s)", (stored, version, unseen) => {
    if (stored !== null) localStorage.setItem("velka_desktop_whats_new_seen_version", stored);
    expect(readSeenWhatsNewVersion()).toBe(version);
    expect(hasUnseenWhatsNew()).toBe(unseen);
  });

  it("stores the current version, and counts unreadable storage as never seen", () => {
    markWhatsNewSeen();
    expect(localStorage.getItem("velka_desktop_whats_new_seen_version")).toBe("2");
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(hasUnseenWhatsNew()).toBe(true);
  });
});
