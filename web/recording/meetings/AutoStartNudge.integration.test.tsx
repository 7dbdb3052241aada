// The auto-start nudge against the hosted-service stand-in: it appears from the second manual
// meeting start, hides for good when auto-record is already on, and its enable action writes both
// switches into the user's settings row.
import type { User } from "@supabase/supabase-js";
import { act, render, screen, waitFor } from "@testing-library/react";
import { userEvent } from "@testing-library/user-event";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Standin } from "../../../tools/service-standin";
import { PASSWORD, startPageStandin, stopPageStandin } from "../../platform/service/page-standin";

type Nudge = typeof import("./AutoStartNudge");
type Store = typeof import("./auto-start-nudge-store");
type Auth = typeof import("../../platform/auth/AuthProvider");
type Toasts = typeof import("../../platform/providers/ToastProvider");

let standin: Standin;
let nudge: Nudge;
let store: Store;
let auth: Auth;
let toasts: Toasts;
let ada: string;

function renderNudge() {
  const session = {
    user: { id: ada } as User,
    session: null,
    loading: false,
    signOut: async () => undefined,
  };
  return render(
    <auth.AuthContext.Provider value={session}>
      <toasts.ToastProvider>
        <nudge.AutoStartNudge />
      </toasts.ToastProvider>
    </auth.AuthContext.Provider>,
  );
}

const card = () => screen.queryByTestId("auto-start-nudge");

function settingsRow() {
  return standin.control.sql(
    "SELECT auto_record_on_meeting_start, auto_stop_immediately_on_meeting_end FROM user_settings WHERE user_id = $1",
    [ada],
  );
}

beforeAll(async () => {
  standin = await startPageStandin();
  nudge = await import("./AutoStartNudge");
  store = await import("./auto-start-nudge-store");
  auth = await import("../../platform/auth/AuthProvider");
  toasts = await import("../../platform/providers/ToastProvider");
}, 60_000);

afterAll(() => stopPageStandin(standin));

beforeEach(async () => {
  standin.control.reset();
  ada = standin.control.addUser({ email: "ada@example.com", password: PASSWORD }).id;
  const { serviceClient } = await import("../../platform/service/client");
  const { error } = await serviceClient.auth.signInWithPassword({
    email: "ada@example.com",
    password: PASSWORD,
  });
  if (error) throw error;
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});

afterEach(async () => {
  const { serviceClient } = await import("../../platform/service/client");
  await serviceClient.auth.signOut();
});

describe("AutoStartNudge", () => {
  it("appears after the second manual meeting start, not after the first", async () => {
    renderNudge();
    act(() => void store.countManualMeetingStart());
    await act(() => new Promise((resolve) => setTimeout(resolve, 200)));
    expect(card()).toBeNull();
    act(() => void store.countManualMeetingStart());
    expect(await screen.findByText("Let Velka record meetings for you?")).toBeVisible();
  });

  it("marks itself handled unseen when auto-record is already on", async () => {
    standin.control.insertRows("user_settings", [
      { user_id: ada, auto_record_on_meeting_start: true },
    ]);
    store.countManualMeetingStart();
    store.countManualMeetingStart();
    renderNudge();
    await waitFor(() => expect(localStorage.getItem(store.NUDGE_HANDLED_KEY)).toBe("1"));
    expect(card()).toBeNull();
  });

  it("turns on auto-record and the immediate stop in the user's row", async () => {
    standin.control.insertRows("user_settings", [
      {
        user_id: ada,
        auto_record_on_meeting_start: false,
        auto_stop_immediately_on_meeting_end: false,
      },
    ]);
    store.countManualMeetingStart();
    store.countManualMeetingStart();
    renderNudge();
    await userEvent.click(await screen.findByRole("button", { name: "Turn on auto-record" }));
    expect(
      await screen.findByText("Auto-record is on. Velka will start and stop with your meetings."),
    ).toBeVisible();
    expect(card()).toBeNull();
    expect(await settingsRow()).toEqual([
      { auto_record_on_meeting_start: true, auto_stop_immediately_on_meeting_end: true },
    ]);
    expect(store.shouldOfferAutoStartNudge()).toBe(false);
  });

  it("keeps the card and shows the error toast when the write is refused", async () => {
    store.countManualMeetingStart();
    store.countManualMeetingStart();
    renderNudge();
    const enable = await screen.findByRole("button", { name: "Turn on auto-record" });
    standin.control.injectFault({
      match: "/rest/v1/user_settings",
      method: "POST",
      status: 500,
      body: { message: "boom" },
    });
    await userEvent.click(enable);
    expect(
      await screen.findByText("Couldn't turn on auto-record. Please try again."),
    ).toBeVisible();
    expect(card()).not.toBeNull();
    expect(screen.getByRole("button", { name: "Turn on auto-record" })).toBeEnabled();
    expect(localStorage.getItem(store.NUDGE_HANDLED_KEY)).toBeNull();
  });

  it.each(["Not now", "Dismiss"])("hides for good on %s", async (button) => {
    store.countManualMeetingStart();
    store.countManualMeetingStart();
    renderNudge();
    await userEvent.click(await screen.findByRole("button", { name: button }));
    expect(card()).toBeNull();
    expect(localStorage.getItem(store.NUDGE_HANDLED_KEY)).toBe("1");
  });
});
