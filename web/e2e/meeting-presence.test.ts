// Meetings in the built main window in Chromium against the stand-in, with the page's clock in the
// test's hand: a calendar meeting's reminder toast opens 10 s before its start and its "Start
// note-taking" starts a take linked to the meeting; a detected meeting with auto-record on starts
// a take, and its end with the countdown switch opens the auto-stop toast.
import { describe, expect, it, vi } from "vitest";
import type { DesktopHost } from "./desktop-host";
import type { Viewport } from "./pages-session";
import { adaSuite } from "./ada-suite";

const NARROW = { width: 450, height: 900 };
const WIDE = { width: 1280, height: 800 };
const SETTLE = { timeout: 30_000, interval: 100 };

describe("meetings in the main window", () => {
  const takes = adaSuite(WIDE, { takesFolderPrefix: "velka-e2e-meetings-" });

  function switchesOn(switches: Record<string, boolean>) {
    takes.standin.control.insertRows("user_settings", [{ user_id: takes.userId, ...switches }]);
  }

  /** A calendar meeting starting `seconds` from the stand-in's now; answers its id and start. */
  function meetingIn(seconds: number, title: string): { id: string; start: number } {
    const [row] = takes.standin.control.sql(
      `INSERT INTO calendar_events (user_id, title, start_time, end_time)
       VALUES ($1, $2, now() + make_interval(secs => $3), now() + make_interval(secs => $3 + 1800))
       RETURNING id, start_time`,
      [takes.userId, title, seconds],
    );
    return { id: String(row.id), start: new Date(row.start_time as string).getTime() };
  }

  /** A signed-in main window on the notes list whose clock the test drives. */
  const signedInWindow = (viewport: Viewport) => takes.signedInWindow(viewport, { clock: true });

  const opened = (host: DesktopHost) =>
    host.argsOf("plugin:webview|create_webview_window").map((args) => {
      const { label, url } = (args as { options: { label: string; url: string } }).options;
      return { label, query: new URLSearchParams(url.split("?")[1]) };
    });

  it("at 450 x 900 reminds of a meeting 10 s before its start and links the take it starts", async () => {
    switchesOn({ notify_calendar_events_desktop: true });
    const meeting = meetingIn(80, "Design review");
    const { page, host } = await signedInWindow(NARROW);
    const label = `meeting-toast-${meeting.id}`;
    await vi.waitFor(
      () =>
        expect(
          takes.standin.control
            .requests()
            .some((request) => request.path.endsWith("/calendar_events")),
        ).toBe(true),
      SETTLE,
    );
    await page.clock.pauseAt(meeting.start - 11_000);
    await page.waitForTimeout(500);
    expect(host.windows.has(label)).toBe(false);
    await page.clock.runFor(1_000);
    await vi.waitFor(() => expect(host.windows.has(label)).toBe(true), SETTLE);
    const toast = opened(host).find((window) => window.label === label);
    expect(toast?.query.get("title")).toBe("Design review");
    expect(toast?.query.get("velka-window")).toBe("meeting-toast");

    await page.clock.resume();
    await host.emit("velka:tray:quick-note", { eventId: meeting.id, fromMeetingPopup: true });
    await page.getByRole("button", { name: "Recording" }).waitFor();
    await vi.waitFor(() => {
      const states = host
        .argsOf("plugin:event|emit")
        .filter((args) => (args as { event: string }).event === "velka:indicator:state")
        .map((args) => (args as { payload: { meetingTitle: string | null } }).payload);
      expect(states.at(-1)?.meetingTitle).toBe("Design review");
    }, SETTLE);
    expect(
      await page.evaluate(() => localStorage.getItem("velka_desktop_meeting_manual_start_count")),
    ).toBe("1");
  });

  it("wide: a detected meeting with auto-record on starts a take, and its end opens the countdown", async () => {
    switchesOn({ auto_record_on_meeting_start: true, auto_stop_on_meeting_end: true });
    const { page, host } = await signedInWindow(WIDE);
    await host.emit("velka:meeting:started", { app: "zoom", source: "mic" });
    await page.getByRole("button", { name: "Recording" }).waitFor();
    await vi.waitFor(() => {
      const info = opened(host).find((window) => window.label === "info-toast");
      expect(info?.query.get("title")).toBe("Recording started");
      expect(info?.query.get("body")).toBe("Meeting detected");
    }, SETTLE);
    expect(host.argsOf("start_recording")).toHaveLength(1);

    await host.emit("velka:meeting:ended", { reason: "meeting-ended" });
    await vi.waitFor(() => {
      const countdown = opened(host).find((window) => window.label === "auto-stop-toast");
      expect(countdown?.query.get("reason")).toBe("meeting-ended");
    }, SETTLE);
    expect(host.argsOf("stop_recording")).toHaveLength(0);
  });
});
