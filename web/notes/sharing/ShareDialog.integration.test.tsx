// The share dialog against the stand-in, as a user works it.
import { configure, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Standin } from "../../../tools/service-standin";
import { PASSWORD, startPageStandin, stopPageStandin } from "../../platform/service/page-standin";

let standin: Standin;
let ada: string;
const NOTE = "00000000-0000-4000-8000-000000000001";

configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 20_000 });

beforeAll(async () => {
  standin = await startPageStandin();
});
afterAll(() => stopPageStandin(standin));

beforeEach(async () => {
  standin.control.reset();
  ada = standin.control.addUser({ email: "ada@example.com", password: PASSWORD }).id;
  const bob = standin.control.addUser({ email: "bob@example.com", password: PASSWORD }).id;
  standin.control.insertRows("user_settings", [
    { user_id: bob, username: "bob", display_name: "Bob Stone" },
  ]);
  standin.control.insertRows("notes", [{ id: NOTE, user_id: ada, title: "Standup" }]);
  vi.resetModules();
  const { serviceClient } = await import("../../platform/service/client");
  await serviceClient.auth.signInWithPassword({ email: "ada@example.com", password: PASSWORD });
  (await import("../../platform/i18n")).i18nInit();
  standin.control.clearRequests();
});

const shareCalls = () =>
  standin.control
    .requests()
    .filter((request) => request.path === "/functions/v1/share-note")
    .map((request) => ({ method: request.method, body: request.body }));

async function openDialog(props: { attendees?: Array<{ email: string }> } = {}) {
  const { ShareDialog } = await import("./ShareDialog");
  const onLinkCopied = vi.fn();
  render(
    <ShareDialog
      noteId={NOTE}
      attendees={props.attendees ?? []}
      onClose={vi.fn()}
      onLinkCopied={onLinkCopied}
    />,
  );
  await screen.findByRole("textbox", { name: "Email or @username..." });
  return { onLinkCopied };
}

describe("ShareDialog", () => {
  it("creates an invite-only share on opening and copies its link at once", async () => {
    const writeText = vi.fn(async () => undefined);
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    const { onLinkCopied } = await openDialog();
    await waitFor(() => expect(standin.control.rows("note_shares")).toHaveLength(1));
    const [stored] = standin.control.rows("note_shares");
    expect(stored.access_mode).toBe("only_invited");
    expect(screen.getByRole("button", { name: "Only people invited" })).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Copy link" }));
    expect(writeText).toHaveBeenCalledWith(
      `https://app.quillmoor.com/shared/${stored.share_token}`,
    );
    expect(onLinkCopied).toHaveBeenCalledOnce();
  });

  it("invites typed and pasted people and keeps a user name without an account", async () => {
    await openDialog();
    const field = screen.getByRole("textbox", { name: "Email or @username..." });
    await userEvent.type(field, "@Bob,");
    fireEvent.paste(field, {
      clipboardData: { getData: () => "dee@example.com; @ghost, dee@example.com" },
    });
    expect(screen.getByText("@bob")).toBeTruthy();
    expect(screen.getByText("@ghost")).toBeTruthy();
    await userEvent.type(field, "x{Backspace}{Backspace}");
    expect(screen.queryByText("@ghost")).toBeNull();
    fireEvent.paste(field, { clipboardData: { getData: () => "@ghost" } });

    await userEvent.click(screen.getByRole("button", { name: "Share" }));
    await screen.findByText("No Velka account found for @ghost.");
    expect(shareCalls().at(-1)?.body).toEqual({
      note_id: NOTE,
      access_mode: "only_invited",
      emails: ["dee@example.com"],
      usernames: ["bob", "ghost"],
    });
    expect(await screen.findByText("Bob Stone")).toBeTruthy();
    expect(screen.getByText("dee@example.com")).toBeTruthy();
    expect(screen.getByText("@ghost")).toBeTruthy();
    expect(screen.queryByText("@bob")).toBeNull();
  });

  it("shows a failed read with Retry and never turns an open share invite-only", async () => {
    const { saveShare } = await import("./share-service");
    await saveShare({ note_id: NOTE, access_mode: "anyone_with_link" });
    standin.control.clearRequests();
    standin.control.injectFault({
      match: "/functions/v1/share-note",
      method: "GET",
      status: 500,
      body: {},
      times: 1,
    });
    await openDialog();
    await screen.findByText("Couldn't load the share.");
    expect(shareCalls().map((call) => call.method)).toEqual(["GET"]);
    await userEvent.click(screen.getByRole("button", { name: "Retry" }));
    await screen.findByRole("button", { name: "Anyone with the link" });
    expect(shareCalls().map((call) => call.method)).toEqual(["GET", "GET"]);
    expect(standin.control.rows("note_shares")[0].access_mode).toBe("anyone_with_link");
  });

  it("shows the stored mode again when a mode change fails", async () => {
    await openDialog();
    await waitFor(() => expect(standin.control.rows("note_shares")).toHaveLength(1));
    standin.control.injectFault({ match: "/functions/v1/share-note", status: 500, body: {} });
    await userEvent.click(screen.getByRole("button", { name: "Only people invited" }));
    await userEvent.click(screen.getByRole("menuitemradio", { name: "Anyone with the link" }));
    await screen.findByText("Couldn't change the access mode.");
    expect(screen.getByRole("button", { name: "Only people invited" })).toBeTruthy();
  });

  it("adds the attendees but never the owner's own address", async () => {
    await openDialog({ attendees: [{ email: "ADA@example.com" }, { email: "cy@example.com" }] });
    await userEvent.click(screen.getByRole("button", { name: "+ All participants" }));
    expect(screen.getByText("cy@example.com")).toBeTruthy();
    expect(screen.getAllByText("ada@example.com")).toHaveLength(1);
  });
});

describe("attendees", () => {
  it("prefills the attendees once, not again when the list changes", async () => {
    const { ShareDialog } = await import("./ShareDialog");
    const dialog = (attendees: Array<{ email: string }>) => (
      <ShareDialog
        noteId={NOTE}
        attendees={attendees}
        prefillAttendees
        onClose={vi.fn()}
        onLinkCopied={vi.fn()}
      />
    );
    const { rerender } = render(dialog([{ email: "cy@example.com" }]));
    await screen.findByText("cy@example.com");
    rerender(dialog([{ email: "cy@example.com" }, { email: "dee@example.com" }]));
    await userEvent.click(screen.getByRole("button", { name: "Remove cy@example.com" }));
    expect(screen.queryByText("cy@example.com")).toBeNull();
    expect(screen.queryByText("dee@example.com")).toBeNull();
  });

  it("links a chosen meeting in place of the others and takes its attendees", async () => {
    const events = standin.control.insertRows(
      "calendar_events",
      ["Old", "Chosen"].map((title) => ({
        user_id: ada,
        title,
        start_time: "2025-01-01T10:00:00Z",
        end_time: "2025-01-01T10:15:00Z",
      })),
    );
    standin.control.insertRows("note_calendar_events", [
      { note_id: NOTE, calendar_event_id: events[0].id, user_id: ada },
    ]);
    const { renderHook, act } = await import("@testing-library/react");
    const { useShareDialog } = await import("./use-share-dialog");
    const { result } = renderHook(() => useShareDialog({ noteId: NOTE }));
    await waitFor(() => expect(result.current.loading).toBe(false));
    await act(() =>
      result.current.linkMeeting({
        id: String(events[1].id),
        title: "Chosen",
        start_time: "2025-01-01T10:00:00Z",
        end_time: "2025-01-01T10:15:00Z",
        all_day: false,
        location: null,
        conference_url: null,
        source: "google",
        calendarName: "Work",
        attendees: [{ email: "ada@example.com" }, { emailAddress: { address: "Cy@example.com" } }],
      }),
    );
    expect(
      standin.control.rows("note_calendar_events").map((link) => link.calendar_event_id),
    ).toEqual([events[1].id]);
    expect(result.current.pending).toEqual(["cy@example.com"]);
    expect(result.current.attendees).toHaveLength(2);
  });
});
