import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeAll, describe, expect, it, vi } from "vitest";
import { i18nInit } from "../../platform/i18n";
import type { RecordingPhase } from "../../recording/recording-phase";
import { NotesEmptyState } from "./NotesEmptyState";
import type { NotesListPageState } from "./use-notes-list-page";

beforeAll(() => {
  i18nInit();
});

function renderEmpty({
  phase = "idle",
  filtersActive = false,
  viewMode = "active",
}: {
  phase?: RecordingPhase;
  filtersActive?: boolean;
  viewMode?: "active" | "archived";
}) {
  const page = {
    feed: { filtersActive, viewMode, store: { clearFilters: vi.fn() } },
    recording: { phase, openOverlay: vi.fn(), startRecording: vi.fn(async () => true) },
    setViewMode: vi.fn(),
  };
  render(<NotesEmptyState page={page as unknown as NotesListPageState} />);
  return page;
}

describe("the notes list's empty state", () => {
  it.each([
    ["idle", "startRecording"],
    ["error", "startRecording"],
    ["recording", "openOverlay"],
    ["paused", "openOverlay"],
  ] as const)("with the take %s, Start calls %s", async (phase, called) => {
    const page = renderEmpty({ phase });
    screen.getByText("No notes yet");
    await userEvent.click(screen.getByRole("button", { name: "Start" }));
    const { openOverlay, startRecording } = page.recording;
    expect(called === "openOverlay" ? openOverlay : startRecording).toHaveBeenCalledOnce();
    expect(called === "openOverlay" ? startRecording : openOverlay).not.toHaveBeenCalled();
  });

  it("offers clearing the filters while they narrow the list, also in the archive", async () => {
    const page = renderEmpty({ filtersActive: true, viewMode: "archived" });
    screen.getByText("No matching notes");
    await userEvent.click(screen.getByRole("button", { name: "Clear Filters" }));
    expect(page.feed.store.clearFilters).toHaveBeenCalledOnce();
  });

  it("leads back from an empty archive", async () => {
    const page = renderEmpty({ viewMode: "archived" });
    screen.getByText("Nothing archived");
    await userEvent.click(screen.getByRole("button", { name: "Back to notes" }));
    expect(page.setViewMode).toHaveBeenCalledWith("active");
  });
});
