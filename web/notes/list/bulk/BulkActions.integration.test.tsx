// The selection mode's bar against the stand-in, as a user works it: merging in time order,
// archiving, labelling, and a deletion that partly fails.
import { act, configure, fireEvent, render, screen, waitFor } from "@testing-library/react";
import type { ComponentType } from "react";
import { MemoryRouter } from "react-router";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Standin } from "../../../../tools/service-standin";
import {
  resetWithUser,
  signInPageClient,
  startPageStandin,
  stopPageStandin,
} from "../../../platform/service/page-standin";
import type { FeedNote, ViewMode } from "../feed-types";
import type { BulkActionsProps } from "./BulkActions";

configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 20_000 });

type Host = ComponentType<Omit<BulkActionsProps, "sync">>;

let standin: Standin;
let ada: string;
let Host: Host;
let alert: ReturnType<typeof vi.spyOn>;
const onExitSelection = vi.fn();
const onRemoveNotes = vi.fn();
const onReload = vi.fn();

/** Ada's notes recorded on the given days of March 2025, in that list order. */
function seedNotes(days: number[], fields: Record<string, unknown> = {}): FeedNote[] {
  return standin.control.insertRows(
    "notes",
    days.map((day) => ({
      user_id: ada,
      title: `Day ${day}`,
      status: "ready",
      recorded_at: `2025-03-${String(day).padStart(2, "0")}T10:00:00.000Z`,
      ...fields,
    })),
  ) as unknown as FeedNote[];
}

function renderBar(notes: FeedNote[], selected = notes, viewMode: ViewMode = "active") {
  render(
    <MemoryRouter>
      <Host
        selectedIds={new Set(selected.map((note) => note.id))}
        notes={notes}
        viewMode={viewMode}
        onExitSelection={onExitSelection}
        onRemoveNotes={onRemoveNotes}
        onReload={onReload}
      />
    </MemoryRouter>,
  );
}

const button = (action: string) => screen.getByRole("button", { name: `${action} selected notes` });
const mergeCalls = () =>
  standin.control.requests().filter((request) => request.path === "/functions/v1/merge-notes");
const storedNotes = () => standin.control.rows("notes");

beforeAll(async () => {
  standin = await startPageStandin();
});
afterAll(() => stopPageStandin(standin));

beforeEach(async () => {
  vi.clearAllMocks();
  ada = resetWithUser(standin);
  await signInPageClient();
  (await import("../../../platform/i18n")).i18nInit();
  const { BulkActions } = await import("./BulkActions");
  const { useNotesSync } = await import("../../export/use-notes-sync");
  Host = function Host(props) {
    return <BulkActions {...props} sync={useNotesSync()} />;
  };
  alert = vi.spyOn(window, "alert").mockImplementation(() => undefined);
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  standin.control.clearRequests();
});

afterEach(() => vi.restoreAllMocks());

describe("BulkActions", () => {
  it("offers the archive's three actions, and merging only for 2 to 10 ready notes", () => {
    const notes = seedNotes([1, 2]);
    renderBar(notes, notes, "archived");
    expect(
      screen.getAllByRole("button").map((element) => element.getAttribute("aria-label")),
    ).toEqual(["Unarchive selected notes", "Sync selected notes", "Delete selected notes"]);
    document.body.innerHTML = "";

    renderBar(notes, notes.slice(0, 1));
    expect(button("Merge")).toBeDisabled();
    expect(button("Label")).toBeEnabled();
    document.body.innerHTML = "";

    renderBar(notes);
    expect(button("Merge")).toBeEnabled();
  });

  it("merges notes listed newest, oldest, middle as oldest first and leaves selection mode", async () => {
    const [newest, oldest, middle] = seedNotes([3, 1, 2]);
    renderBar([newest, oldest, middle]);

    fireEvent.click(button("Merge"));
    expect(screen.getByRole("dialog", { name: "Merge 3 notes?" })).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Merge into one note" }));

    await waitFor(() => expect(onReload).toHaveBeenCalledTimes(1));
    expect(mergeCalls().map((call) => call.body)).toEqual([
      { noteIds: [oldest.id, middle.id, newest.id] },
    ]);
    expect(onExitSelection).toHaveBeenCalledTimes(1);
    expect(storedNotes()).toHaveLength(4);
    expect(storedNotes().every((note) => note.archived_at === null)).toBe(true);
  });

  it("archives the originals after a merge when asked", async () => {
    const notes = seedNotes([1, 2]);
    renderBar(notes);
    fireEvent.click(button("Merge"));
    fireEvent.click(screen.getByRole("button", { name: "Merge & archive originals" }));
    await waitFor(() => expect(onReload).toHaveBeenCalledTimes(1));
    const archived = storedNotes().filter((note) => note.archived_at !== null);
    expect(archived.map((note) => note.id).sort()).toEqual(notes.map((note) => note.id).sort());
  });

  it("archives nothing when the merge fails, alerts its text and keeps selection mode", async () => {
    standin.control.scriptFunction("merge-notes", {
      status: 500,
      body: { error: "Merging is paused" },
    });
    const notes = seedNotes([1, 2]);
    renderBar(notes);
    fireEvent.click(button("Merge"));
    fireEvent.click(screen.getByRole("button", { name: "Merge & archive originals" }));

    await waitFor(() => expect(alert).toHaveBeenCalledWith("Merging is paused"));
    expect(button("Merge")).toBeEnabled();
    expect(onExitSelection).not.toHaveBeenCalled();
    expect(storedNotes().every((note) => note.archived_at === null)).toBe(true);
  });

  it.each([
    ["Archive", "active" as const, null, (at: unknown) => typeof at === "string"],
    ["Unarchive", "archived" as const, "2025-03-09T10:00:00Z", (at: unknown) => at === null],
  ])(
    "%s takes the notes off the list at once and writes archived_at",
    async (action, view, at, written) => {
      const notes = seedNotes([1, 2], { archived_at: at });
      renderBar(notes, notes, view);
      fireEvent.click(button(action));
      expect(onRemoveNotes).toHaveBeenCalledWith(notes.map((note) => note.id));
      expect(onExitSelection).toHaveBeenCalledTimes(1);
      await waitFor(() =>
        expect(storedNotes().every((note) => written(note.archived_at))).toBe(true),
      );
    },
  );

  it("gives every selected note exactly the chosen labels", async () => {
    const [work, home, idea] = standin.control.insertRows(
      "labels",
      ["Work", "Home", "Idea"].map((name, position) => ({ user_id: ada, name, position })),
    );
    const notes = seedNotes([1, 2]);
    standin.control.insertRows("note_labels", [
      { user_id: ada, note_id: notes[0].id, label_id: work.id },
      { user_id: ada, note_id: notes[1].id, label_id: home.id },
    ]);
    renderBar(notes);
    fireEvent.click(button("Label"));
    expect(await screen.findByRole("dialog", { name: "Label 2 notes" })).toBeInTheDocument();
    fireEvent.click(await screen.findByText("Idea"));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Apply" })));

    await waitFor(() => expect(onReload).toHaveBeenCalledTimes(1));
    expect(onExitSelection).toHaveBeenCalledTimes(1);
    expect(
      standin.control
        .rows("note_labels")
        .map((row) => [row.note_id, row.label_id])
        .sort(),
    ).toEqual(notes.map((note) => [note.id, idea.id]).sort());
  });

  it.each([
    [1, "1 note could not be deleted."],
    [2, "2 notes could not be deleted."],
  ])(
    "removes only the notes whose deletion succeeded; %i refused: %s",
    async (refused, message) => {
      standin.control.injectFault({
        match: "/rest/v1/rpc/delete_note_cascade",
        method: "POST",
        status: 500,
        body: { message: "database unavailable" },
        times: refused,
      });
      const notes = seedNotes([1, 2, 3]);
      renderBar(notes);
      fireEvent.click(button("Delete"));
      expect(screen.getByRole("alertdialog", { name: "Delete Notes" })).toHaveTextContent(
        "This permanently deletes 3 notes and their recordings.",
      );
      fireEvent.click(screen.getByRole("button", { name: "Delete" }));

      await waitFor(() => expect(alert).toHaveBeenCalledWith(message));
      const kept = new Set(storedNotes().map((note) => note.id));
      expect(kept.size).toBe(refused);
      expect(onRemoveNotes).toHaveBeenCalledWith(
        notes.map((note) => note.id).filter((id) => !kept.has(id)),
      );
      expect(onExitSelection).toHaveBeenCalledTimes(1);
    },
  );
});
