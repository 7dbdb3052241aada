// The settings, notifications and What's New pages against the service stand-in in jsdom: each
// switch that changes a column the recording flow keeps a short-lived copy of drops that copy
// when it writes the column, and no other copy; a column the flow does not cache drops none.
import { cleanup, configure, fireEvent, render, screen, waitFor } from "@testing-library/react";
import type { ComponentType } from "react";
import { MemoryRouter } from "react-router";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Standin } from "../../../tools/service-standin";
import { i18nInit } from "../../platform/i18n";
import {
  resetWithUser,
  signInPageClient,
  startPageStandin,
  stopPageStandin,
} from "../../platform/service/page-standin";

configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 20_000 });

/** Which of the recording flow's copies were dropped, in the order dropped. */
const cleared = vi.hoisted(() => [] as string[]);
vi.mock("../../recording/meetings/meeting-preferences", async (importOriginal) => {
  const real =
    await importOriginal<typeof import("../../recording/meetings/meeting-preferences")>();
  return {
    ...real,
    clearMeetingPreferenceCache: () => {
      cleared.push("meeting");
      real.clearMeetingPreferenceCache();
    },
  };
});
vi.mock("../../recording/reminders/reminder-preference", async (importOriginal) => {
  const real =
    await importOriginal<typeof import("../../recording/reminders/reminder-preference")>();
  return {
    ...real,
    clearCalendarReminderPrefCache: () => {
      cleared.push("calendarReminder");
      real.clearCalendarReminderPrefCache();
    },
  };
});
vi.mock("../../recording/silence-timeout", async (importOriginal) => {
  const real = await importOriginal<typeof import("../../recording/silence-timeout")>();
  return {
    ...real,
    clearSilenceTimeoutCache: () => {
      cleared.push("silenceTimeout");
      real.clearSilenceTimeoutCache();
    },
  };
});
vi.mock("../../recording/UpdaterProvider", () => ({
  useUpdater: () => ({ version: "1.0.0", status: "idle", update: null, progress: null }),
}));

let standin: Standin;
let userId: string;

beforeAll(async () => {
  standin = await startPageStandin();
  i18nInit();
});
afterAll(() => stopPageStandin(standin));
afterEach(() => cleanup());

beforeEach(async () => {
  userId = resetWithUser(standin);
  await signInPageClient();
  cleared.length = 0;
});

type PageName = "settings" | "notifications" | "What's New";

/** The page, loaded with the modules of this test's service client. */
async function pageComponent(page: PageName): Promise<ComponentType> {
  switch (page) {
    case "settings":
      return (await import("./SettingsPage")).SettingsPage;
    case "notifications":
      return (await import("./NotificationsPage")).NotificationsPage;
    case "What's New": {
      const { WhatsNewModal } = await import("../WhatsNewModal");
      return () => <WhatsNewModal open onClose={() => undefined} />;
    }
  }
}

async function mount(page: PageName) {
  const Page = await pageComponent(page);
  const { signedInAs } = await import("../../platform/providers/test-support");
  const { ThemeProvider } = await import("../../platform/providers/ThemeProvider");
  const { LanguageProvider } = await import("../../platform/providers/LanguageProvider");
  const { ToastProvider } = await import("../../platform/providers/ToastProvider");
  const { RecordingProvider } = await import("../../recording/RecordingProvider");
  const Auth = signedInAs(userId);
  render(
    <MemoryRouter>
      <Auth>
        <ThemeProvider>
          <LanguageProvider>
            <ToastProvider>
              <RecordingProvider>
                <Page />
              </RecordingProvider>
            </ToastProvider>
          </LanguageProvider>
        </ThemeProvider>
      </Auth>
    </MemoryRouter>,
  );
}

const storedRow = () => standin.control.rows("user_settings")[0] ?? {};

describe("a changed switch drops the recording flow's copy of its column", () => {
  it.each([
    ["settings", "Automatically start recording", "auto_record_on_meeting_start", ["meeting"]],
    [
      "settings",
      "Automatically stop recording",
      "auto_stop_immediately_on_meeting_end",
      ["meeting"],
    ],
    ["settings", "Auto Transcribe", "auto_transcribe", []],
    ["settings", "Auto-share notes", "auto_share_meeting_notes", []],
    [
      "notifications",
      "Calendar event reminders",
      "notify_calendar_events_desktop",
      ["calendarReminder"],
    ],
    ["notifications", "Action item reminders", "notify_tasks", []],
    ["notifications", "Prompt me when a meeting starts", "notify_meeting_start", ["meeting"]],
    ["notifications", "Prompt me when a meeting ends", "auto_stop_on_meeting_end", ["meeting"]],
    ["What's New", "Automatically start recording", "auto_record_on_meeting_start", ["meeting"]],
    [
      "What's New",
      "Automatically stop recording",
      "auto_stop_immediately_on_meeting_end",
      ["meeting"],
    ],
  ] as const)("%s: %s (%s) drops %j", async (page, label, column, caches) => {
    await mount(page);
    const toggle = await screen.findByRole("switch", { name: label });
    const before = toggle.getAttribute("aria-checked") === "true";
    expect(cleared).toEqual([]);
    fireEvent.click(toggle);
    await waitFor(() => expect(storedRow()[column]).toBe(!before));
    expect(cleared).toEqual(caches);
  });

  it("notifications: the silence timeout drops the flow's copy of it", async () => {
    await mount("notifications");
    fireEvent.click(await screen.findByRole("radio", { name: "5 min" }));
    await waitFor(() => expect(storedRow().silence_timeout_min).toBe(5));
    expect(cleared).toEqual(["silenceTimeout"]);
  });
});
