import { describe, expect, it } from "vitest";
import { isNavItemActive, NAV_ITEMS, visibleNavItems } from "./nav-items";

function highlighted(pathname: string): string[] {
  return NAV_ITEMS.filter((item) => isNavItemActive(item, pathname)).map((item) => item.label);
}

describe("sidebar entries", () => {
  it.each([
    ["/", ["Home"]],
    ["/settings", ["Settings"]],
    ["/settings/notifications", []],
    ["/settings/developers", ["API & MCP"]],
    ["/shared", ["Shared with Me"]],
    ["/shared/abc123", ["Shared with Me"]],
    ["/notes/42", []],
    ["/chat/thread/7", ["Ask Velka"]],
    ["/sharedx", []],
  ])("on %s highlight %j", (pathname, labels) => {
    expect(highlighted(pathname)).toEqual(labels);
  });

  it("show Memory only with memory access, and the assistant only where it exists and is on", () => {
    const labels = (visibility: Parameters<typeof visibleNavItems>[0]) =>
      visibleNavItems(visibility).map((item) => item.label);
    const always = [
      "Home",
      "Shared with Me",
      "Ask Velka",
      "Actions",
      "Templates",
      "API & MCP",
      "Settings",
    ];
    expect(
      labels({ canUseMemory: null, assistantPlatform: false, assistantEnabled: true }),
    ).toEqual(always);
    expect(
      labels({ canUseMemory: true, assistantPlatform: false, assistantEnabled: true }),
    ).toContain("Memory");
    expect(
      labels({ canUseMemory: false, assistantPlatform: true, assistantEnabled: null }),
    ).toEqual(always);
    expect(
      labels({ canUseMemory: false, assistantPlatform: true, assistantEnabled: true }),
    ).toContain("Brimwatch");
  });
});
