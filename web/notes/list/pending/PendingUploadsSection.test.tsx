// The pending-uploads section as a user sees and clicks it; the upload path itself is mocked.
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { PendingRecording } from "../../../recording/pending-recordings";
import { pendingUploadsInFlight } from "./in-flight";
import { PendingUploadsSection, pendingRowTitle } from "./PendingUploadsSection";

const actions = vi.hoisted(() => ({
  retryPendingUpload: vi.fn(async () => "uploaded"),
  discardPendingUpload: vi.fn(),
  revealPendingUpload: vi.fn(async () => undefined),
}));
vi.mock("./pending-upload", () => actions);

const EMPTY_WAV = "WAV is empty: no audio samples";

function row(fields: Partial<PendingRecording> = {}): PendingRecording {
  return {
    id: "row-1",
    userId: "ada",
    filePath: "/rec/velka_recording_1.ogg",
    durationSec: 65,
    fileSize: 1536,
    sampleRate: 48_000,
    createdAt: new Date().toISOString(),
    status: "pending",
    ...fields,
  };
}

beforeEach(() => {
  vi.clearAllMocks();
  for (const id of pendingUploadsInFlight.getSnapshot().keys()) pendingUploadsInFlight.finish(id);
});

describe("pendingRowTitle", () => {
  it.each([
    [row(), undefined, "Recording — click to upload"],
    [row(), 0, "Uploading…"],
    [row(), 0.426, "Uploading… 43%"],
    [row(), 1, "Uploading…"],
    [row({ status: "failed", error: "x" }), 0.5, "Upload failed — click to retry"],
    [
      row({ status: "failed", rawError: EMPTY_WAV }),
      undefined,
      "Empty recording — nothing to upload",
    ],
    [row({ status: "failed", error: EMPTY_WAV }), undefined, "Empty recording — nothing to upload"],
  ])("%# %s", (pendingRow, progress, title) => {
    expect(pendingRowTitle(pendingRow, progress)).toBe(title);
  });
});

describe("PendingUploadsSection", () => {
  it("shows nothing without rows", () => {
    const { container } = render(<PendingUploadsSection rows={[]} onRowsChanged={vi.fn()} />);
    expect(container).toBeEmptyDOMElement();
  });

  it("shows a row's badge, times and sizes, retries on a click and reloads the rows", async () => {
    const reload = vi.fn();
    const pendingRow = row();
    render(<PendingUploadsSection rows={[pendingRow]} onRowsChanged={reload} />);
    expect(screen.getByRole("heading", { name: "Pending Uploads" })).toBeInTheDocument();
    const shown = screen.getByTestId("pending-upload-row");
    expect(shown).toHaveTextContent("Local");
    expect(shown).toHaveTextContent("1:05 · 1.5 KB");

    fireEvent.click(shown);
    expect(actions.retryPendingUpload).toHaveBeenCalledWith(pendingRow);
    await vi.waitFor(() => expect(reload).toHaveBeenCalledTimes(1));
  });

  it("runs each button alone, without the row's click", async () => {
    const reload = vi.fn();
    render(<PendingUploadsSection rows={[row()]} onRowsChanged={reload} />);
    fireEvent.click(screen.getByRole("button", { name: "Delete recording" }));
    fireEvent.click(screen.getByRole("button", { name: "Show in Finder" }));
    expect(actions.discardPendingUpload).toHaveBeenCalledTimes(1);
    expect(actions.revealPendingUpload).toHaveBeenCalledTimes(1);
    expect(actions.retryPendingUpload).not.toHaveBeenCalled();
    await vi.waitFor(() => expect(reload).toHaveBeenCalledTimes(2));
  });

  it("offers an empty take no upload and ignores clicks on it; its details do not retry", () => {
    render(
      <PendingUploadsSection
        rows={[row({ status: "failed", error: "This recording is empty", rawError: EMPTY_WAV })]}
        onRowsChanged={vi.fn()}
      />,
    );
    const shown = screen.getByTestId("pending-upload-row");
    expect(shown).toHaveTextContent("Failed");
    expect(within(shown).queryByRole("button", { name: "Upload now" })).toBeNull();
    fireEvent.click(screen.getByText("Details"));
    fireEvent.click(shown);
    expect(actions.retryPendingUpload).not.toHaveBeenCalled();
  });

  it("shows each uploading row's own progress, without buttons, and ignores its clicks", () => {
    render(
      <PendingUploadsSection
        rows={[row(), row({ id: "row-2" }), row({ id: "row-3", status: "failed", error: "x" })]}
        onRowsChanged={vi.fn()}
      />,
    );
    act(() => {
      pendingUploadsInFlight.start("row-1");
      pendingUploadsInFlight.setProgress("row-1", 0.25);
      pendingUploadsInFlight.start("row-3");
    });
    const [first, second, third] = screen.getAllByTestId("pending-upload-row");
    expect(first).toHaveTextContent("Uploading… 25%");
    expect(within(first).queryAllByRole("button")).toEqual([]);
    expect(second).toHaveTextContent("Recording — click to upload");
    expect(third).toHaveTextContent("Upload failed — click to retry");
    expect(third).toHaveAttribute("aria-busy", "true");
    fireEvent.click(first);
    expect(actions.retryPendingUpload).not.toHaveBeenCalled();
  });
});
