import { act, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import {
  installActivityDouble,
  type ActivityDouble,
} from "../../account/assistant/activity-test-support";
import { getUserSettings, type UserSettings } from "../../account/user-settings";
import { fetchStreamingToken } from "../../recording/streaming/token";
import { i18nInit } from "../../platform/i18n";
import { removeFakeBridge } from "../../platform/native/testing";
import { authState, loadAllPages, renderRoutes } from "../routes/test-frame";

// A macOS user agent: the assistant's page and entry exist there.
vi.mock("../../platform/flags", () => ({
  isMacUserAgent: true,
  isWindowsUserAgent: false,
  ASSISTANT_PLATFORM: true,
  SYSTEM_AUDIO_PLATFORM: true,
  MEETING_DETECTION_PLATFORM: true,
}));
vi.mock("../../account/user-settings", () => ({ getUserSettings: vi.fn() }));
vi.mock("../../notes/memory/memory-access", () => ({ fetchMemoryAccess: async () => false }));
vi.mock("./use-device-shop-entry", () => ({ useDeviceShopEntry: () => false }));
vi.mock("../../recording/streaming/token", () => ({
  fetchStreamingToken: vi.fn(() => Promise.reject(new Error("offline"))),
}));

const readSettings = vi.mocked(getUserSettings);
let native: ActivityDouble;

/** The activity commands the desktop host answered, but the dictation controller's focus report. */
const activityCalls = () =>
  native.bridge.calls
    .map(({ cmd }) => cmd)
    .filter((cmd) => cmd.startsWith("activity_") && cmd !== "activity_set_self_field_focused");

/** Whether the assistant's controllers listen to the bar and the key hook. */
const controllersListening = () => [
  native.bridge.listenerCount("activity://hint"),
  native.bridge.listenerCount("brimwatch://dictation"),
];

function assistant(enabled: boolean): Promise<UserSettings> {
  return Promise.resolve({ brimwatchEnabled: enabled } as UserSettings);
}

function page(): string | null {
  return document.querySelector("[data-page]")?.getAttribute("data-page") ?? null;
}

beforeAll(async () => {
  i18nInit();
  await loadAllPages();
});

beforeEach(() => {
  localStorage.setItem("velka_desktop_whats_new_seen_version", "2");
  readSettings.mockReset();
  vi.mocked(fetchStreamingToken).mockClear();
  native = installActivityDouble();
  native.bridge.handle("plugin:window|get_all_windows", () => ["main"]);
});
afterEach(removeFakeBridge);

describe("on a platform with the assistant", () => {
  it("shows the assistant's page and entry while the user's settings switch it on", async () => {
    readSettings.mockImplementation(() => assistant(true));
    renderRoutes("/activity", authState("signed-in"));
    await waitFor(() => expect(page()).toBe("ActivityPage"));
    expect(screen.getByRole("link", { name: /Brimwatch/ })).toHaveTextContent("Beta");
    expect(await screen.findByRole("switch", { name: "Use Brimwatch" })).toBeVisible();
    expect(activityCalls()).toEqual([
      "activity_status",
      "activity_list_candidates",
      "activity_hotkey_status",
    ]);
  });

  it("mounts the assistant's controllers only while the assistant is on", async () => {
    readSettings.mockImplementation(() => assistant(true));
    renderRoutes("/", authState("signed-in"));
    await waitFor(() => expect(controllersListening()).toEqual([1, 1]));
    expect(fetchStreamingToken).toHaveBeenCalledTimes(1);
    expect(native.argsOf("activity_set_self_field_focused")).toEqual([{ focused: false }]);

    readSettings.mockImplementation(() => assistant(false));
    act(() => {
      window.dispatchEvent(new Event("focus"));
    });
    await waitFor(() => expect(controllersListening()).toEqual([0, 0]));
  });

  it("waits with a spinner, then leaves /activity when the assistant is off", async () => {
    let answer: (settings: UserSettings) => void = () => undefined;
    readSettings.mockImplementation(() => new Promise((resolve) => (answer = resolve)));
    renderRoutes("/activity", authState("signed-in"));
    expect(await screen.findByRole("status", { name: "Loading" })).toBeInTheDocument();
    await act(async () => answer({ brimwatchEnabled: false } as UserSettings));
    await waitFor(() => expect(page()).toBe("NotesListPage"));
    expect(screen.queryByRole("link", { name: /Brimwatch/ })).toBeNull();
    expect(activityCalls()).toEqual([]);
  });

  it("reads the switch again when the window gains focus", async () => {
    readSettings.mockImplementation(() => assistant(false));
    renderRoutes("/", authState("signed-in"));
    await waitFor(() => expect(readSettings).toHaveBeenCalledTimes(1));
    readSettings.mockImplementation(() => assistant(true));
    act(() => {
      window.dispatchEvent(new Event("focus"));
    });
    expect(await screen.findByRole("link", { name: /Brimwatch/ })).toBeInTheDocument();
  });
});
