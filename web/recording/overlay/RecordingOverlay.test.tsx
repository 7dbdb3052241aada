import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useEffect } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { CalendarEvent } from "../../account/calendar-event";
import { i18nInit } from "../../platform/i18n";
import { removeFakeBridge } from "../../platform/native/testing";
import { RecordingPill } from "../pill/RecordingPill";
import { installRecordingBridge } from "../recording-test-bridge";
import { RecordingProvider, useRecording, type RecordingContextValue } from "../RecordingProvider";
import { RecordingOverlay } from "./RecordingOverlay";

vi.mock("../../account/integrations/calendar-service", () => ({
  calendarService: { listEvents: async () => [] },
}));

const latest: { value: RecordingContextValue | null } = { value: null };
const recording = () => latest.value!;

function Probe() {
  const value = useRecording();
  useEffect(() => {
    latest.value = value;
  });
  return null;
}

const EVENT: CalendarEvent = {
  id: "ev-1",
  title: "Design review",
  start_time: "2025-03-04T10:00:00.000Z",
  end_time: "2025-03-04T11:00:00.000Z",
  all_day: false,
  location: null,
  conference_url: null,
  source: "google",
  calendarName: "Google Calendar",
};

async function step(ms = 0) {
  await act(() => vi.advanceTimersByTimeAsync(ms));
}

function renderOverlay(stopResult?: Parameters<typeof installRecordingBridge>[0]) {
  const host = installRecordingBridge(stopResult);
  render(
    <RecordingProvider>
      <RecordingPill />
      <RecordingOverlay />
      <Probe />
    </RecordingProvider>,
  );
  return host;
}

async function recordingTake() {
  const host = renderOverlay();
  await step();
  await act(() => recording().startRecording());
  await step(50);
  return host;
}

const png = (name = "shot.png") => new File(["png"], name, { type: "image/png" });
const pdf = () => new File(["%PDF"], "notes.pdf", { type: "application/pdf" });

function paste(items: Array<{ type: string; file: File | null }>) {
  const event = new Event("paste", { bubbles: true, cancelable: true }) as ClipboardEvent;
  Object.defineProperty(event, "clipboardData", {
    value: {
      items: items.map(({ type, file }) => ({ kind: "file", type, getAsFile: () => file })),
    },
  });
  act(() => void document.dispatchEvent(event));
  return event;
}

const chips = () => screen.queryAllByTestId("marker-chip");
const notepadArea = () => screen.getByTestId("notepad-area");
const dataTransfer = (files: File[]) => ({ files, types: ["Files"] });

let previews = 0;

beforeAll(() => {
  i18nInit();
});

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  URL.createObjectURL = () => `blob:preview-${++previews}`;
  URL.revokeObjectURL = () => undefined;
});

afterEach(async () => {
  cleanup();
  await vi.advanceTimersByTimeAsync(0);
  vi.useRealTimers();
  vi.restoreAllMocks();
  removeFakeBridge();
  latest.value = null;
});

describe("RecordingOverlay", () => {
  it("hides on Escape while the take goes on, and the pill shows; the pill opens it again", async () => {
    await recordingTake();
    expect(screen.getByTestId("recording-overlay")).toHaveAttribute("data-shown", "true");
    expect(screen.queryByTestId("recording-pill")).toBeNull();

    fireEvent.keyDown(document, { key: "Escape" });
    await step();
    expect(recording().overlayVisible).toBe(false);
    expect(recording().phase).toBe("recording");
    expect(screen.getByTestId("recording-overlay")).toHaveAttribute("data-shown", "false");
    await step(350);
    expect(screen.queryByTestId("recording-overlay")).toBeNull();
    expect(screen.getByTestId("recording-pill")).toBeInTheDocument();

    fireEvent.click(screen.getByTestId("recording-pill"));
    await step(50);
    expect(screen.getByTestId("recording-overlay")).toHaveAttribute("data-shown", "true");
  });

  it("closes only the highlight dialog on Escape, and hiding the sheet drops a dialog left open", async () => {
    await recordingTake();
    fireEvent.click(screen.getByRole("button", { name: "Highlight" }));
    await step();
    fireEvent.click(screen.getByTestId("marker-chip"));
    fireEvent.keyDown(document, { key: "Escape" });
    await step();
    expect(screen.queryByRole("dialog", { name: /Highlight ·/ })).toBeNull();
    expect(recording().overlayVisible).toBe(true);

    fireEvent.click(screen.getByTestId("marker-chip"));
    await act(() => recording().closeOverlay());
    await step(350);
    fireEvent.click(screen.getByTestId("recording-pill"));
    await step(50);
    expect(screen.getByTestId("recording-overlay")).toHaveAttribute("data-shown", "true");
    expect(screen.queryByRole("dialog", { name: /Highlight ·/ })).toBeNull();
  });

  it("adds one marker for a pasted screenshot and leaves a text paste alone; nothing while hidden", async () => {
    await recordingTake();
    const text = paste([{ type: "text/plain", file: null }]);
    expect(text.defaultPrevented).toBe(false);
    expect(recording().localMarkers).toHaveLength(0);

    const shot = paste([
      { type: "text/html", file: null },
      { type: "image/png", file: png() },
      { type: "image/jpeg", file: png("second.jpg") },
    ]);
    expect(shot.defaultPrevented).toBe(true);
    expect(recording().localMarkers).toEqual([
      expect.objectContaining({
        type: "image",
        imageBlob: expect.objectContaining({ name: "shot.png" }),
      }),
    ]);
    expect((screen.getByRole("textbox", { name: "Notepad" }) as HTMLTextAreaElement).value).toBe(
      "",
    );

    act(() => recording().closeOverlay());
    await step(400);
    paste([{ type: "image/png", file: png() }]);
    expect(recording().localMarkers).toHaveLength(1);
  });

  it.each([
    ["two images", [png("a.png"), png("b.png")], 1],
    ["a document and an image", [pdf(), png("b.png")], 1],
    ["only a document", [pdf()], 0],
  ])("a drop of %s adds %i marker(s) and hides the hint", async (_, files, added) => {
    await recordingTake();
    fireEvent.dragEnter(notepadArea(), { dataTransfer: dataTransfer(files) });
    fireEvent.dragEnter(notepadArea(), { dataTransfer: dataTransfer(files) });
    expect(screen.getByText("Drop image to add marker")).toBeInTheDocument();
    fireEvent.dragLeave(notepadArea(), { dataTransfer: dataTransfer(files) });
    expect(screen.getByTestId("drop-hint")).toBeInTheDocument();
    fireEvent.drop(notepadArea(), { dataTransfer: dataTransfer(files) });
    expect(screen.queryByTestId("drop-hint")).toBeNull();
    expect(recording().localMarkers).toHaveLength(added);
    if (added)
      expect(recording().localMarkers[0].imageBlob).toBe(files.find((f) => f.type === "image/png"));
  });

  it("adds a marker each time the same picture is chosen through Photo", async () => {
    await recordingTake();
    const input = screen.getByTestId("photo-input") as HTMLInputElement;
    const picture = png("same.png");
    for (let i = 0; i < 2; i += 1) {
      fireEvent.change(input, { target: { files: [picture] } });
      expect(input.value).toBe("");
    }
    fireEvent.change(input, { target: { files: [pdf()] } });
    expect(recording().localMarkers.map((marker) => marker.imageBlob)).toEqual([picture, picture]);
  });

  it("lists chips newest first and removes them from the image viewer and the highlight dialog", async () => {
    await recordingTake();
    fireEvent.click(screen.getByRole("button", { name: "Highlight" }));
    await step(2_000);
    fireEvent.change(screen.getByTestId("photo-input"), { target: { files: [png()] } });
    await step(1_000);
    fireEvent.click(screen.getByRole("button", { name: "Highlight" }));
    expect(chips().map((chip) => chip.textContent)).toEqual([
      "Highlight00:03",
      "Photo00:02",
      "Highlight00:00",
    ]);

    fireEvent.click(chips()[1]);
    const viewer = screen.getByTestId("marker-image-viewer");
    fireEvent.click(within(viewer).getByRole("img", { name: "Full size" }));
    expect(screen.getByTestId("marker-image-viewer")).toBeInTheDocument();
    fireEvent.click(within(viewer).getByRole("button", { name: "Remove" }));
    expect(screen.queryByTestId("marker-image-viewer")).toBeNull();
    expect(chips().map((chip) => chip.textContent)).toEqual(["Highlight00:03", "Highlight00:00"]);

    fireEvent.click(chips()[0]);
    const dialog = screen.getByRole("dialog", { name: "Highlight · 00:03" });
    expect(within(dialog).getByText(/No transcript was available/)).toBeInTheDocument();
    fireEvent.click(within(dialog).getByRole("button", { name: "Remove" }));
    expect(screen.queryByRole("dialog", { name: /Highlight ·/ })).toBeNull();
    expect(chips().map((chip) => chip.textContent)).toEqual(["Highlight00:00"]);
  });

  it("hides Saved 1200 ms after the last keystroke, also when it emptied the field", async () => {
    await recordingTake();
    const notepad = screen.getByRole("textbox", { name: "Notepad" });
    fireEvent.change(notepad, { target: { value: "a" } });
    expect(screen.getByText("Saved")).toBeInTheDocument();
    await step(1_000);
    fireEvent.change(notepad, { target: { value: "ab" } });
    await step(1_000);
    expect(screen.getByText("Saved")).toBeInTheDocument();
    fireEvent.change(notepad, { target: { value: "" } });
    await step(1_100);
    expect(screen.getByText("Saved")).toBeInTheDocument();
    await step(100);
    expect(screen.queryByText("Saved")).toBeNull();
    expect(recording().noteText).toBe("");
  });

  it("clears a linked meeting on Cancel in the start view, and only closes without one", async () => {
    renderOverlay();
    await step();
    act(() => recording().openOverlayWithEvent(EVENT));
    await step(50);
    expect(screen.getByText("Design review")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(recording().selectedEvent).toBeNull();
    expect(recording().overlayVisible).toBe(false);

    act(() => recording().openOverlay());
    await step(50);
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(recording().overlayVisible).toBe(false);
  });

  it("shows the start view after Try Again, without closing", async () => {
    const { bridge } = renderOverlay();
    bridge.handle("start_recording", () => {
      throw "Audio thread not running";
    });
    await step();
    await act(() => recording().startRecording());
    await step(50);
    expect(screen.getByText("Something went wrong")).toBeInTheDocument();
    expect(screen.getByText("Audio thread not running")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Try Again" }));
    expect(recording().overlayVisible).toBe(true);
    expect(screen.getByRole("button", { name: "Start" })).toBeInTheDocument();
  });

  it.each([
    [
      "one attendee, accepted, the user's own entry",
      [{ displayName: "ada", email: "ada@x.test", responseStatus: "accepted", self: true }],
      "1 attendee",
      ["Aada (you)✓"],
    ],
    [
      "both shapes and every response",
      [
        { emailAddress: { name: "Bo", address: "bo@x.test" }, status: { response: "declined" } },
        { email: "cy@x.test", responseStatus: "tentative" },
        { emailAddress: { address: "di@x.test" }, responseStatus: "needsAction" },
        {},
      ],
      "4 attendees",
      ["BBo✗", "Ccy@x.test?", "Ddi@x.test·", "UUnknown"],
    ],
  ])("lists %s", async (_, attendees, heading, rows) => {
    renderOverlay();
    await step();
    act(() => recording().openOverlayWithEvent({ ...EVENT, attendees }));
    await step(50);
    expect(screen.getByText(heading)).toBeInTheDocument();
    const items = within(screen.getByTestId("attendee-list")).getAllByRole("listitem");
    expect(items.map((item) => item.textContent)).toEqual(rows);
  });

  it("reads All day for an all-day event", async () => {
    renderOverlay();
    await step();
    act(() => recording().openOverlayWithEvent({ ...EVENT, all_day: true }));
    await step(50);
    expect(screen.getByText("All day")).toBeInTheDocument();
  });

  it("discards after the confirmation; Escape there only closes the confirmation", async () => {
    const { bridge } = await recordingTake();
    fireEvent.click(screen.getByRole("button", { name: "Discard" }));
    const confirm = screen.getByRole("alertdialog", { name: "Discard Recording" });
    fireEvent.keyDown(document, { key: "Escape" });
    await step();
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(recording().overlayVisible).toBe(true);
    expect(confirm).not.toBeInTheDocument();

    fireEvent.click(screen.getByRole("button", { name: "Discard" }));
    const discards = bridge.argsOf("discard_recording").length;
    fireEvent.click(
      within(screen.getByRole("alertdialog")).getByRole("button", { name: "Discard" }),
    );
    await step();
    expect(bridge.argsOf("discard_recording")).toHaveLength(discards + 1);
    expect(recording().phase).toBe("idle");
    expect(recording().overlayVisible).toBe(false);
  });

  it("closes only the meeting picker on Escape while it is open", async () => {
    await recordingTake();
    fireEvent.click(screen.getByRole("button", { name: "Link to a meeting" }));
    await step();
    expect(screen.getByRole("dialog", { name: "Select a meeting" })).toBeInTheDocument();
    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.queryByRole("dialog", { name: "Select a meeting" })).toBeNull();
    expect(recording().overlayVisible).toBe(true);
    fireEvent.keyDown(document, { key: "Escape" });
    expect(recording().overlayVisible).toBe(false);
  });

  it("reads Mic under the timer, and paused while paused", async () => {
    await recordingTake();
    expect(screen.getByText("Mic")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Pause" }));
    await step();
    expect(screen.getByText("Mic · paused")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Resume" })).toBeInTheDocument();
  });
});
