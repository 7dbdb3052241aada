// The note page against the service stand-in in jsdom: the one-pass opening and its refetches,
// the channels that follow the route's id, processing and retranscribing with their optimistic
// status, the summary chips with deletion and generation, the template drawer, and the editor's
// refused save.
import { act, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { Link, MemoryRouter, Route, Routes } from "react-router";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Standin } from "../../../tools/service-standin";
import { i18nInit } from "../../platform/i18n";
import { PASSWORD, startPageStandin, stopPageStandin } from "../../platform/service/page-standin";

configure({ asyncUtilTimeout: 8_000 });
vi.setConfig({ testTimeout: 30_000 });

const NOTE = "00000000-0000-4000-8000-000000000001";
const OTHER = "00000000-0000-4000-8000-000000000002";
const STANDUP = "00000000-0000-4000-8000-0000000000f1";
const RETRO = "00000000-0000-4000-8000-0000000000f2";

let standin: Standin;
let ada: string;

beforeAll(async () => {
  standin = await startPageStandin();
  i18nInit();
});
afterAll(() => stopPageStandin(standin));

beforeEach(() => {
  standin.control.reset();
  ada = standin.control.addUser({ email: "ada@example.com", password: PASSWORD }).id;
  standin.control.insertRows("summary_templates", [
    { id: STANDUP, user_id: null, name: "Standup", created_at: "2026-01-01T00:00:00Z" },
    {
      id: RETRO,
      user_id: null,
      name: "Retro",
      sections: [{ title: "Wins", description: "" }],
      created_at: "2026-01-02T00:00:00Z",
    },
  ]);
  vi.resetModules();
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});

function seedNote(change: Record<string, unknown> = {}, id = NOTE) {
  standin.control.insertRows("notes", [
    {
      id,
      user_id: ada,
      title: "Weekly sync",
      status: "ready",
      transcript: "We ship on Friday.",
      ...change,
    },
  ]);
}

function seedSummaries(rows: Array<{ id: string; template_id: string | null; content: string }>) {
  standin.control.insertRows(
    "note_summaries",
    rows.map((row, index) => ({
      ...row,
      note_id: NOTE,
      user_id: ada,
      created_at: new Date(Date.UTC(2026, 0, 1, 0, index)).toISOString(),
    })),
  );
}

async function mount(path = `/notes/${NOTE}`) {
  const { serviceClient } = await import("../../platform/service/client");
  await serviceClient.auth.signInWithPassword({ email: "ada@example.com", password: PASSWORD });
  const { NotePage } = await import("./NotePage");
  const { ToastProvider } = await import("../../platform/providers/ToastProvider");
  const { signedInAs } = await import("../../platform/providers/test-support");
  const WithAuth = signedInAs(ada);
  return render(
    <MemoryRouter initialEntries={[path]}>
      <WithAuth>
        <ToastProvider>
          <Routes>
            <Route path="/notes/:id" element={<NotePage />} />
            <Route path="/" element={<p>Notes list</p>} />
          </Routes>
          <Link to={`/notes/${OTHER}`}>Open the other note</Link>
        </ToastProvider>
      </WithAuth>
    </MemoryRouter>,
  );
}

const reads = (table: string) =>
  standin.control
    .requests()
    .filter((request) => request.method === "GET" && request.path === `/rest/v1/${table}`).length;
const functionCalls = (name: string) =>
  standin.control.requests().filter((request) => request.path === `/functions/v1/${name}`);
const shownStatus = () =>
  document.querySelector("[data-page='NotePage']")?.getAttribute("data-note-status");
const topics = () => standin.control.realtimeChannels().map((channel) => channel.topic);
const noteRow = (id = NOTE) => standin.control.rows("notes").find((row) => row.id === id)!;
const chip = (name: string) =>
  within(screen.getByTestId("summary-chips")).getByRole("button", { name });
const pressedChip = () =>
  within(screen.getByTestId("summary-chips"))
    .getAllByRole("button", { pressed: true })
    .map((button) => button.textContent);
/** Chooses the template in the open drawer and generates a summary with it. */
async function generateWith(name: string) {
  const drawer = await screen.findByRole("dialog", { name: "Select a Template" });
  fireEvent.click(within(drawer).getByRole("button", { name: new RegExp(`^${name}`) }));
  fireEvent.click(within(drawer).getByRole("button", { name: "Generate Summary" }));
}
const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 300)));

describe("opening a note", () => {
  it("goes to the list for a note of another user", async () => {
    standin.control.injectFault({
      match: "/rest/v1/notes?",
      method: "GET",
      status: 200,
      body: { id: NOTE, user_id: "someone-else", title: "Not yours", status: "ready" },
    });
    await mount();
    await screen.findByText("Notes list");
    expect(screen.queryByText("Not yours")).toBeNull();
  });

  it("says a missing note is not found and leads back to the list", async () => {
    await mount();
    await screen.findByText("Note not found");
    fireEvent.click(screen.getByRole("link", { name: "Back to notes" }));
    await screen.findByText("Notes list");
  });

  it("reads summaries and tasks once more for a ready note on the default tab", async () => {
    seedNote();
    seedSummaries([
      {
        id: "00000000-0000-4000-8000-0000000000a1",
        template_id: STANDUP,
        content: "Shipping **Friday**",
      },
    ]);
    await mount();
    await screen.findByText("Friday");
    await waitFor(() => expect(reads("note_summaries")).toBe(2));
    await settle();
    expect([reads("note_summaries"), reads("tasks")]).toEqual([2, 2]);
  });

  it("refetches when the note channel reports ready, whatever the tab", async () => {
    seedNote({ status: "processing" });
    await mount();
    await screen.findByRole("tab", { name: "Capture" });
    fireEvent.click(screen.getByRole("tab", { name: "Capture" }));
    await screen.findByText("We ship on Friday.");
    await waitFor(() => expect(topics()).toContain(`realtime:note-${NOTE}`));
    const before = reads("note_summaries");
    standin.control.finishProcessing(NOTE, "ready");
    await waitFor(() => expect(reads("note_summaries")).toBeGreaterThan(before));
    expect(shownStatus()).toBe("ready");
  });

  it("moves its channels with the route's id and drops an opening made stale", async () => {
    seedNote();
    seedNote({ status: "pending" }, OTHER);
    await mount();
    await screen.findByText("No summaries yet");
    await waitFor(() =>
      expect(topics()).toEqual(
        expect.arrayContaining([
          `realtime:note-${NOTE}`,
          `realtime:summaries-${NOTE}`,
          `realtime:tasks-${NOTE}`,
        ]),
      ),
    );
    fireEvent.click(screen.getByRole("link", { name: "Open the other note" }));
    await screen.findByText("Ready to generate notes");
    await waitFor(() => {
      expect(topics()).toEqual(
        expect.arrayContaining([`realtime:note-${OTHER}`, `realtime:tasks-${OTHER}`]),
      );
      expect(topics().some((topic) => topic.endsWith(NOTE))).toBe(false);
    });
  });

  it("opens another note in place on the Recall tab", async () => {
    seedNote();
    seedNote({ title: "Other sync" }, OTHER);
    await mount();
    fireEvent.click(await screen.findByRole("tab", { name: "Capture" }));
    await screen.findByText("We ship on Friday.");
    fireEvent.click(screen.getByRole("link", { name: "Open the other note" }));
    await waitFor(() =>
      expect(screen.getByRole("tab", { name: "Recall" })).toHaveAttribute("aria-selected", "true"),
    );
    expect(screen.getByRole("tab", { name: "Capture" })).toHaveAttribute("aria-selected", "false");
    await screen.findByText("No summaries yet");
  });

  it("drops the answer of an opening for an id left meanwhile", async () => {
    seedNote();
    seedNote({ status: "pending" }, OTHER);
    standin.control.injectFault({ match: `&id=eq.${NOTE}`, method: "GET", hold: true });
    await mount();
    await waitFor(() => expect(standin.control.heldRequests()).toHaveLength(1));
    fireEvent.click(screen.getByRole("link", { name: "Open the other note" }));
    await screen.findByText("Ready to generate notes");
    standin.control.releaseHeld();
    await waitFor(() => expect(standin.control.heldRequests()).toHaveLength(0));
    await settle();
    expect(shownStatus()).toBe("pending");
    expect(screen.queryByText("No summaries yet")).toBeNull();
  });

  it("shows an empty status as ready", async () => {
    seedNote({ status: "" });
    await mount();
    await screen.findByText("No summaries yet");
    expect(shownStatus()).toBe("ready");
  });
});

describe("processing", () => {
  it("sends one request for a double click and offers Generate Notes again after a failure", async () => {
    seedNote({ status: "pending", transcript: null });
    standin.control.scriptFunction("process-note", {
      status: 500,
      body: { error: "down" },
      hold: true,
    });
    await mount();
    const button = await screen.findByRole("button", { name: "Generate Notes" });
    fireEvent.click(button);
    fireEvent.click(button);
    await waitFor(() => expect(standin.control.heldRequests()).toHaveLength(1));
    expect(shownStatus()).toBe("processing");
    expect(screen.getByText("Processing your note...")).toBeInTheDocument();
    standin.control.releaseHeld();
    await screen.findByRole("button", { name: "Generate Notes" });
    expect(shownStatus()).toBe("pending");
    expect(functionCalls("process-note")).toHaveLength(1);
  });

  it("puts a failed retranscription back to ready", async () => {
    const [audio] = standin.control.insertRows("audio_files", [
      { user_id: ada, storage_path: `${ada}/a.ogg` },
    ]);
    seedNote({ audio_file_id: audio.id });
    standin.control.scriptFunction("process-note", { status: 500, body: { error: "down" } });
    await mount();
    await screen.findByText("No summaries yet");
    fireEvent.click(screen.getByRole("button", { name: "Note menu" }));
    fireEvent.click(screen.getByRole("menuitem", { name: "Retranscribe" }));
    fireEvent.click(
      within(screen.getByRole("alertdialog")).getByRole("button", { name: "Retranscribe" }),
    );
    await waitFor(() => expect(functionCalls("process-note")).toHaveLength(1));
    expect(functionCalls("process-note")[0].body).toEqual({
      noteId: NOTE,
      force_retranscribe: true,
    });
    await waitFor(() => expect(shownStatus()).toBe("ready"));
  });

  it("offers no Retranscribe for a merged note", async () => {
    const audio = standin.control.insertRows("audio_files", [
      { user_id: ada, storage_path: `${ada}/a.ogg` },
      { user_id: ada, storage_path: `${ada}/b.ogg` },
    ]);
    seedNote({ audio_file_id: audio[0].id, audio_file_ids: audio.map((row) => row.id) });
    await mount();
    await screen.findByText("No summaries yet");
    fireEvent.click(screen.getByRole("button", { name: "Note menu" }));
    expect(screen.getByRole("menuitem", { name: "Delete Note" })).toBeInTheDocument();
    expect(screen.queryByRole("menuitem", { name: "Retranscribe" })).toBeNull();
  });
});

describe("summaries", () => {
  beforeEach(() => {
    seedNote();
    seedSummaries([
      { id: "00000000-0000-4000-8000-0000000000a1", template_id: STANDUP, content: "First text" },
      { id: "00000000-0000-4000-8000-0000000000a2", template_id: null, content: "Second text" },
      { id: "00000000-0000-4000-8000-0000000000a3", template_id: RETRO, content: "Third text" },
    ]);
  });

  it("names the template in the question and selects the first left after deleting", async () => {
    await mount();
    await screen.findByText("First text");
    fireEvent.click(chip("Standup"));
    fireEvent.click(screen.getByRole("menuitem", { name: "Delete Summary" }));
    expect(screen.getByRole("alertdialog")).toHaveTextContent(
      'Delete "Standup"? This cannot be undone.',
    );
    fireEvent.click(
      within(screen.getByRole("alertdialog")).getByRole("button", { name: "Cancel" }),
    );

    fireEvent.click(chip("Summary"));
    await screen.findByText("Second text");
    fireEvent.click(chip("Summary"));
    fireEvent.click(screen.getByRole("menuitem", { name: "Delete Summary" }));
    expect(screen.getByRole("alertdialog")).toHaveTextContent(
      'Delete "this summary"? This cannot be undone.',
    );
    fireEvent.click(
      within(screen.getByRole("alertdialog")).getByRole("button", { name: "Delete" }),
    );
    await screen.findByText("First text");
    expect(pressedChip()).toEqual(["Standup"]);
    await waitFor(() => expect(standin.control.rows("note_summaries")).toHaveLength(2));
  });

  it("puts a summary back when the service refuses its deletion", async () => {
    standin.control.injectFault({
      match: "/rest/v1/note_summaries",
      method: "DELETE",
      status: 500,
    });
    await mount();
    await screen.findByText("First text");
    fireEvent.click(chip("Standup"));
    fireEvent.click(screen.getByRole("menuitem", { name: "Delete Summary" }));
    fireEvent.click(
      within(screen.getByRole("alertdialog")).getByRole("button", { name: "Delete" }),
    );
    await screen.findByText("Couldn't delete the summary.");
    expect(chip("Standup")).toBeInTheDocument();
    expect(screen.getByText("First text")).toBeInTheDocument();
  });

  it("shows Generating… instead of the plus until the summaries change", async () => {
    standin.control.scriptFunction("generate-summary", { body: {}, hold: true });
    await mount();
    await screen.findByText("First text");
    fireEvent.click(screen.getByRole("button", { name: "Generate summary with template" }));
    await generateWith("Standup");
    await screen.findByText("Generating…");
    expect(screen.queryByRole("button", { name: "Generate summary with template" })).toBeNull();
    expect(screen.queryByRole("dialog")).toBeNull();
    await waitFor(() => expect(standin.control.heldRequests()).toHaveLength(1));
    seedSummaries([
      { id: "00000000-0000-4000-8000-0000000000a4", template_id: null, content: "x" },
    ]);
    await waitFor(() => expect(screen.queryByText("Generating…")).toBeNull());
    screen.getByRole("button", { name: "Generate summary with template" });
    standin.control.releaseHeld();
    await settle();
  });

  it("selects the newest summary of the template after generating and leaves the status alone", async () => {
    await mount();
    await screen.findByText("First text");
    fireEvent.click(screen.getByRole("button", { name: "Generate summary with template" }));
    await generateWith("Retro");
    await screen.findByText("We ship on Friday.");
    const retroChips = within(screen.getByTestId("summary-chips")).getAllByRole("button", {
      name: "Retro",
    });
    expect(retroChips).toHaveLength(2);
    expect(retroChips[1]).toHaveAttribute("aria-pressed", "true");
    expect(
      standin.control
        .requests()
        .filter((request) => request.method === "PATCH" && request.path === "/rest/v1/notes"),
    ).toEqual([]);
  });

  it("keeps the editor open with its text when the save is refused", async () => {
    standin.control.injectFault({ match: "/rest/v1/note_summaries", method: "PATCH", status: 500 });
    await mount();
    await screen.findByText("First text");
    fireEvent.click(chip("Standup"));
    fireEvent.click(screen.getByRole("menuitem", { name: "Edit Summary" }));
    const title = await screen.findByRole("textbox", { name: "Summary title" });
    fireEvent.change(title, { target: { value: "Renamed" } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await screen.findByText("Couldn't save the summary.");
    expect(screen.getByRole("textbox", { name: "Summary title" })).toHaveValue("Renamed");
    expect(screen.getByRole("textbox", { name: "Summary" })).toHaveTextContent("First text");
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(
      standin.control.rows("note_summaries").find((row) => row.template_id === STANDUP),
    ).toMatchObject({ title: "Renamed", content: "First text" });
  });
});

describe("the template drawer", () => {
  it("steps back with Escape: form, then details, then closed", async () => {
    seedNote();
    await mount();
    fireEvent.click(await screen.findByRole("button", { name: "Generate Summary" }));
    const drawer = await screen.findByRole("dialog", { name: "Select a Template" });
    fireEvent.click(within(drawer).getByRole("button", { name: /^Retro/ }));
    await screen.findByText("Sections (1)");
    fireEvent.keyDown(window, { key: "Escape" });
    await screen.findByPlaceholderText("Search templates...");
    fireEvent.click(screen.getByRole("button", { name: "New" }));
    await screen.findByText("New Template");
    fireEvent.keyDown(window, { key: "Escape" });
    await screen.findByPlaceholderText("Search templates...");
    fireEvent.keyDown(window, { key: "Escape" });
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });

  it("creates a template from blank section titles as an adaptive one", async () => {
    seedNote();
    await mount();
    fireEvent.click(await screen.findByRole("button", { name: "Generate Summary" }));
    fireEvent.click(await screen.findByRole("button", { name: "New" }));
    const create = screen.getByRole("button", { name: "Create" });
    fireEvent.change(screen.getByLabelText("Name"), { target: { value: "   " } });
    expect(create).toBeDisabled();
    fireEvent.change(screen.getByLabelText("Name"), { target: { value: "Loose notes" } });
    fireEvent.click(create);
    await screen.findByText(
      "Adaptive — Velka will choose the best structure based on the content.",
    );
    expect(
      standin.control.rows("summary_templates").find((row) => row.name === "Loose notes"),
    ).toMatchObject({ user_id: ada, sections: [] });
  });

  it("marks the note processing for a first summary and ready again after it", async () => {
    seedNote();
    await mount();
    fireEvent.click(await screen.findByRole("button", { name: "Generate Summary" }));
    await generateWith("Standup");
    await screen.findByText("We ship on Friday.");
    const writes = standin.control
      .requests()
      .filter((request) => request.method === "PATCH" && request.path === "/rest/v1/notes");
    expect(writes.map((write) => (write.body as { status: string }).status)).toEqual([
      "processing",
    ]);
    expect(shownStatus()).toBe("ready");
    expect(pressedChip()).toEqual(["Standup"]);
  });

  it("writes ready back when the function answers an error for a first summary", async () => {
    seedNote();
    standin.control.scriptFunction("generate-summary", { body: { error: "Model busy" } });
    await mount();
    fireEvent.click(await screen.findByRole("button", { name: "Generate Summary" }));
    await generateWith("Standup");
    const statusWrites = () =>
      standin.control
        .requests()
        .filter((request) => request.method === "PATCH" && request.path === "/rest/v1/notes")
        .map((write) => (write.body as { status: string }).status);
    await waitFor(() => expect(statusWrites()).toEqual(["processing", "ready"]));
    expect(noteRow().status).toBe("ready");
    await screen.findByText("No summaries yet");
    expect(console.error).toHaveBeenCalledWith("Failed to generate summary:", expect.any(Error));
  });
});

describe("rows and the Action tab", () => {
  it("puts the meeting back with an error toast when a link or unlink is refused", async () => {
    seedNote();
    standin.control.insertRows("calendar_events", [
      {
        user_id: ada,
        title: "Design review",
        start_time: new Date(Date.now() - 3_600_000).toISOString(),
        end_time: new Date(Date.now() - 1_800_000).toISOString(),
      },
    ]);
    standin.control.injectFault({
      match: "/rest/v1/note_calendar_events",
      method: "POST",
      status: 500,
    });
    await mount();
    fireEvent.click(await screen.findByRole("button", { name: "Link to a meeting" }));
    fireEvent.click(await screen.findByRole("button", { name: /Design review/ }));
    await screen.findByText("Couldn't link the meeting.");
    expect(screen.getByRole("button", { name: "Link to a meeting" })).toBeInTheDocument();
    expect(screen.queryByRole("alertdialog")).toBeNull();

    fireEvent.click(screen.getByRole("button", { name: "Link to a meeting" }));
    fireEvent.click(await screen.findByRole("button", { name: /Design review/ }));
    await screen.findByRole("alertdialog", { name: "Share with attendees?" });
    fireEvent.click(screen.getByRole("button", { name: "Not Now" }));
    standin.control.injectFault({
      match: "/rest/v1/note_calendar_events",
      method: "DELETE",
      status: 500,
    });
    fireEvent.click(
      within(screen.getByTestId("meeting-link-chip")).getByRole("button", { name: "Remove" }),
    );
    await screen.findByText("Couldn't unlink the meeting.");
    expect(
      within(screen.getByTestId("meeting-row")).getByText("Design review"),
    ).toBeInTheDocument();
    expect(standin.control.rows("note_calendar_events")).toHaveLength(1);
  });

  it("shows the empty state when every item is dismissed", async () => {
    seedNote();
    standin.control.insertRows("tasks", [
      { user_id: ada, note_id: NOTE, description: "Old item", status: "dismissed" },
    ]);
    await mount();
    fireEvent.click(await screen.findByRole("tab", { name: "Action" }));
    await screen.findByText("No actions yet");
    expect(screen.queryByText("Old item")).toBeNull();
  });
});
