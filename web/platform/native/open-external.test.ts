import { afterEach, describe, expect, it, vi } from "vitest";
import { openExternalUrl, openInBrowser } from "./open-external";
import { installFakeBridge, removeFakeBridge } from "./testing";

const URL_TO_OPEN = "https://service.example/auth/v1/authorize";

afterEach(() => {
  removeFakeBridge();
  vi.restoreAllMocks();
});

describe("opening the browser", () => {
  it("answers true once the host's opener took the address", async () => {
    const bridge = installFakeBridge({ commands: { "plugin:opener|open_url": () => null } });
    expect(await openInBrowser(URL_TO_OPEN)).toBe(true);
    expect(bridge.argsOf("plugin:opener|open_url")).toEqual([{ url: URL_TO_OPEN }]);
  });

  it("answers false when the host could not open a browser, logging why", async () => {
    installFakeBridge({
      commands: {
        "plugin:opener|open_url": () => {
          throw "no program to open the address";
        },
      },
    });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const open = vi.spyOn(window, "open").mockImplementation(() => null);
    expect(await openInBrowser(URL_TO_OPEN)).toBe(false);
    expect(warn).toHaveBeenCalledWith(
      "[opener] the browser did not open:",
      "no program to open the address",
    );
    expect(open).not.toHaveBeenCalled();
    // The general opener still tries a new window.
    await openExternalUrl(URL_TO_OPEN);
    expect(open).toHaveBeenCalledWith(URL_TO_OPEN, "_blank", "noopener,noreferrer");
  });

  it("opens a new window outside the desktop app", async () => {
    const open = vi.spyOn(window, "open").mockImplementation(() => null);
    expect(await openInBrowser(URL_TO_OPEN)).toBe(true);
    expect(open).toHaveBeenCalledWith(URL_TO_OPEN, "_blank", "noopener,noreferrer");
  });
});
