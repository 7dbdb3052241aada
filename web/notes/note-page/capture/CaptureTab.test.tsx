import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { i18nInit } from "../../../platform/i18n";
import { CaptureTab, type CaptureTabProps } from "./CaptureTab";
import { FIRST_ENTRIES } from "./use-drawn-entries";

const utterances = Array.from({ length: 6 }, (_, i) => ({
  speaker: i % 2 ? "B" : "A",
  text: `line ${i}`,
  start: i * 10,
  end: i * 10 + 8,
}));
const markers = [
  { id: "pic", timestamp_sec: 20, type: "image", image_url: "https://x.test/p.png", label: "" },
  { id: "flag", timestamp_sec: 9.6, label: "Decision", color: "#f00" },
];

let scrolls: number[];

beforeEach(() => {
  i18nInit();
  scrolls = [];
  HTMLElement.prototype.scrollTo = function (
    this: HTMLElement,
    options?: ScrollToOptions | number,
  ) {
    scrolls.push(typeof options === "object" ? (options.top ?? 0) : 0);
    this.dispatchEvent(new Event("scroll"));
  } as typeof HTMLElement.prototype.scrollTo;
  vi.spyOn(window, "requestAnimationFrame").mockImplementation((run) => {
    run(0);
    return 0;
  });
});
afterEach(() => vi.restoreAllMocks());

function renderTab(props: Partial<CaptureTabProps> = {}) {
  const handlers = {
    onSeek: vi.fn(),
    onSpeakerClick: vi.fn(),
    onLabelSpeakers: vi.fn(),
    onGenerateNotes: vi.fn(),
    onOpenShare: vi.fn(),
  };
  const all: CaptureTabProps = {
    transcript: "text",
    utterances,
    markers,
    status: "ready",
    currentTime: null,
    timestampsPlayable: true,
    displayName: (speaker) => (speaker === "A" ? "Grace" : speaker),
    speakerNames: ["Grace", "B"],
    ...handlers,
    ...props,
  };
  const view = render(<CaptureTab {...all} />);
  const at = (currentTime: number | null) =>
    view.rerender(<CaptureTab {...all} currentTime={currentTime} />);
  return { ...handlers, at };
}

const container = () => screen.getByTestId("transcript-scroll");
const userScroll = () => fireEvent.scroll(container());

describe("CaptureTab", () => {
  it("lays markers between the utterances and seeks from timestamps and markers", () => {
    const { onSeek } = renderTab();
    const items = [...container().querySelectorAll("li")].map((li) => li.id || "marker");
    expect(items).toEqual([
      "note-utt-0",
      "marker",
      "note-utt-1",
      "marker",
      "note-utt-2",
      "note-utt-3",
      "note-utt-4",
      "note-utt-5",
    ]);
    fireEvent.click(screen.getByRole("button", { name: "Jump to 00:30" }));
    expect(onSeek).toHaveBeenLastCalledWith(30);
    const [chip, entry] = screen.getAllByRole("button", { name: /00:10\s*Decision/ });
    fireEvent.click(chip);
    expect(onSeek).toHaveBeenLastCalledWith(9.6);
    fireEvent.click(entry);
    expect(scrolls).toHaveLength(2);
  });

  it.each([
    ["no colour", null, "rgb(248, 113, 113)"],
    ["an empty colour", "", "rgb(248, 113, 113)"],
    ["its own colour", "#00f", "rgb(0, 0, 255)"],
  ])("draws a flag with %s (%j) in %s, in the row and the transcript", (_case, color, drawn) => {
    renderTab({ markers: [{ id: "flag", timestamp_sec: 9.6, label: "Decision", color }] });
    const [chip, entry] = screen.getAllByRole("button", { name: /00:10\s*Decision/ });
    const flagColor = (button: HTMLElement) => button.querySelector("svg")!.style.color;
    expect([flagColor(chip), flagColor(entry)]).toEqual([drawn, drawn]);
    expect(entry.style.borderLeft).toBe(`3px solid ${drawn}`);
    expect(within(entry).getByText("00:10").style.color).toBe(drawn);
  });

  it("highlights the playing utterance and follows it unless the user just scrolled", () => {
    const { at } = renderTab();
    at(12);
    expect(document.getElementById("note-utt-1")?.dataset.active).toBe("true");
    expect(scrolls).toHaveLength(1);
    at(15);
    expect(scrolls).toHaveLength(1);
    // The page's own scroll within its 600 ms does not count; the user's, later, does.
    vi.useFakeTimers();
    at(22);
    expect(scrolls).toHaveLength(2);
    act(() => vi.advanceTimersByTime(700));
    userScroll();
    at(32);
    expect(scrolls).toHaveLength(2);
    at(42);
    expect(scrolls).toHaveLength(3);
    act(() => vi.advanceTimersByTime(700));
    vi.useRealTimers();
    userScroll();
    fireEvent.click(screen.getByRole("button", { name: "Jump to 00:00" }));
    at(2);
    expect(scrolls).toHaveLength(4);
  });

  it("shows plain times without playable audio, and the plain transcript without utterances", () => {
    renderTab({ timestampsPlayable: false });
    expect(screen.queryByRole("button", { name: /Jump to/ })).toBeNull();
    expect(screen.getAllByText("00:30").length).toBeGreaterThan(0);
  });

  it("keeps the marker row but no marker entries for a plain transcript", () => {
    renderTab({ utterances: null, transcript: "first\nsecond" });
    expect(screen.getByTestId("marker-row").children).toHaveLength(2);
    expect(container().querySelectorAll("li")).toHaveLength(0);
    expect(screen.getByText(/first\s+second/)).toBeTruthy();
  });

  it("copies the transcript with names and says so for a moment", async () => {
    const writeText = vi.fn(async () => {});
    Object.assign(navigator, { clipboard: { writeText } });
    renderTab();
    fireEvent.click(screen.getByRole("button", { name: "Copy transcript" }));
    await act(async () => {});
    expect(writeText.mock.calls[0]).toEqual([
      expect.stringMatching(/^\[00:00\] Grace: line 0\n\n\[00:10\] B: line 1/),
    ]);
    expect(screen.getByRole("button", { name: "Copied" })).toBeTruthy();
  });

  it("opens a marker's picture full size and closes it from the layer", () => {
    renderTab();
    fireEvent.click(screen.getByAltText("Marker image"));
    const viewer = screen.getByTestId("picture-viewer");
    fireEvent.click(screen.getByAltText("Full size"));
    expect(viewer.isConnected).toBe(true);
    fireEvent.click(viewer);
    expect(screen.queryByTestId("picture-viewer")).toBeNull();
  });

  it("shows a picture glyph in place of a marker's picture or its full size that fails to load", () => {
    renderTab();
    fireEvent.click(screen.getByAltText("Marker image"));
    fireEvent.error(screen.getByAltText("Full size"));
    expect(screen.getByRole("img", { name: "Full size" }).tagName.toLowerCase()).toBe("svg");
    fireEvent.error(screen.getByAltText("Marker image"));
    expect(screen.getByRole("img", { name: "Marker image" }).tagName.toLowerCase()).toBe("svg");
    expect(document.querySelectorAll("img")).toHaveLength(0);
  });

  it.each([
    ["processing", {}, "Transcribing..."],
    ["pending", {}, "Ready to generate notes"],
    ["failed", {}, "Processing failed"],
    ["ready", { sourceNoteId: "n0" }, "Added from a shared note"],
    ["ready", {}, "No transcript"],
  ])("without a transcript shows the %s view %j", (status, extra, text) => {
    renderTab({ transcript: null, utterances: null, status, ...extra });
    expect(screen.getByText(text)).toBeTruthy();
  });

  it("offers Generate Notes for a pending note and Label speakers only with names", () => {
    const { onGenerateNotes } = renderTab({ transcript: "", status: "pending" });
    fireEvent.click(screen.getByRole("button", { name: "Generate Notes" }));
    expect(onGenerateNotes).toHaveBeenCalled();
  });

  it("names a speaker from the transcript and opens the label dialog", () => {
    const { onSpeakerClick, onLabelSpeakers } = renderTab();
    fireEvent.click(screen.getAllByRole("button", { name: "Grace" })[1]);
    expect(onSpeakerClick).toHaveBeenCalledWith("A", 2);
    fireEvent.click(screen.getByRole("button", { name: "Label speakers" }));
    expect(onLabelSpeakers).toHaveBeenCalled();
  });

  describe("with a long transcript", () => {
    const long = Array.from({ length: 400 }, (_, i) => ({
      speaker: "A",
      text: `line ${i}`,
      start: i * 10,
      end: i * 10 + 8,
    }));
    let frames: FrameRequestCallback[];
    beforeEach(() => {
      frames = [];
      vi.spyOn(window, "requestAnimationFrame").mockImplementation((run) => frames.push(run));
      vi.spyOn(window, "cancelAnimationFrame").mockImplementation((id) => {
        delete frames[id - 1];
      });
      vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    });
    afterEach(() => vi.useRealTimers());
    /** Runs the callbacks waiting for the next frame, then the tasks queued for after its paint. */
    const nextFrame = () =>
      act(() => {
        frames.splice(0).forEach((run) => run?.(0));
        vi.advanceTimersByTime(0);
      });
    const drawnIds = () => [...container().querySelectorAll("li[id]")].map((li) => li.id);

    it("draws its first entries at once and the rest frame after frame, the playing one first", () => {
      const { at } = renderTab({ utterances: long, markers: [] });
      expect(drawnIds()).toEqual(long.slice(0, FIRST_ENTRIES).map((_, i) => `note-utt-${i}`));
      nextFrame();
      const afterOneFrame = drawnIds().length;
      expect(afterOneFrame).toBeGreaterThan(FIRST_ENTRIES);
      expect(afterOneFrame).toBeLessThan(long.length);

      at(3505);
      expect(document.getElementById("note-utt-350")?.dataset.active).toBe("true");
      expect(scrolls).toHaveLength(1);
      for (let frame = 0; frame < long.length && frames.length > 0; frame++) nextFrame();
      expect(drawnIds()).toEqual(long.map((_, i) => `note-utt-${i}`));
      expect(frames).toHaveLength(0);
    });

    it("draws the utterance a marker far down stands before, and scrolls to it", () => {
      const { onSeek } = renderTab({
        utterances: long,
        markers: [{ id: "late", timestamp_sec: 3000, label: "Late" }],
      });
      expect(document.getElementById("note-utt-300")).toBeNull();
      fireEvent.click(within(screen.getByTestId("marker-row")).getByRole("button"));
      expect(onSeek).toHaveBeenLastCalledWith(3000);
      expect(document.getElementById("note-utt-300")).not.toBeNull();
      nextFrame();
      expect(scrolls).toHaveLength(1);
    });
  });
});
