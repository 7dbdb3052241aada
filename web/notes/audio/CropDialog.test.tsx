import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { i18nInit } from "../../platform/i18n";
import { CropDialog } from "./CropDialog";
import { installFakeMediaElement, mediaCalls, reportLength } from "./fake-media-element";
import { writeCroppedOggOpus, type CropResult } from "./ogg-crop";
import { readOggPages } from "./ogg-test-support";

const HEAD = { channels: 1, preSkip: 0, inputRate: 48000 };
// 100 s of 1-second packets.
const ogg = writeCroppedOggOpus(
  Array.from({ length: 100 }, (_, i) => new Uint8Array(20).fill(i)),
  HEAD,
  48000,
  3,
);
const flat = () => Promise.reject(new Error("undecodable"));

// jsdom has no pointer events: without one, fireEvent drops the pointer's position.
if (!("PointerEvent" in window)) {
  class PointerEvent extends MouseEvent {
    pointerId: number;
    constructor(type: string, init: PointerEventInit = {}) {
      super(type, init);
      this.pointerId = init.pointerId ?? 0;
    }
  }
  Object.assign(window, { PointerEvent });
}

beforeEach(() => {
  i18nInit();
  installFakeMediaElement();
  URL.createObjectURL = vi.fn(() => "blob:crop");
  URL.revokeObjectURL = vi.fn();
  // A 214 px track leaves 200 px between the 7 px insets: 2 px a second over 100 s.
  vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockReturnValue({
    left: 0,
    width: 214,
  } as DOMRect);
});
afterEach(() => vi.restoreAllMocks());

function renderDialog(overrides: Partial<Parameters<typeof CropDialog>[0]> = {}) {
  const props = {
    oggBytes: ogg,
    durationSec: 100,
    onClose: vi.fn(),
    onCreate: () => new Promise<void>(() => {}),
    decodeAudio: flat,
    newSerial: () => 77,
    ...overrides,
  };
  render(<CropDialog {...props} />);
  return props;
}

const track = () => screen.getByTestId("crop-track");
const audio = () => screen.getByTestId("crop-audio") as HTMLAudioElement;
const drag = (from: number, to: number) => {
  fireEvent.pointerDown(track(), { clientX: from, pointerId: 1 });
  fireEvent.pointerMove(track(), { clientX: to, pointerId: 1 });
  fireEvent.pointerUp(track(), { clientX: to, pointerId: 1 });
};

describe("CropDialog", () => {
  it("keeps the handles 1 s apart however far they are dragged", () => {
    renderDialog();
    drag(7, 300);
    expect(screen.getByTestId("crop-start").textContent).toBe("1:39");
    expect(screen.getByTestId("crop-keep").textContent).toBe("0:01");
    drag(207, 0);
    expect(screen.getByTestId("crop-end").textContent).toBe("1:40");
    drag(205, 0);
    expect(screen.getByTestId("crop-end").textContent).toBe("1:40");
  });

  it("moves the playhead and pauses for a press farther than 28 px from both handles", async () => {
    renderDialog();
    fireEvent.click(screen.getByRole("button", { name: "Play" }));
    await act(async () => {});
    expect(screen.getByRole("button", { name: "Pause" })).toBeTruthy();
    drag(7 + 29, 7 + 29);
    expect(audio().currentTime).toBeCloseTo(14.5);
    expect(screen.getByRole("button", { name: "Play" })).toBeTruthy();
    const pausesBefore = mediaCalls.paused;
    fireEvent.pointerDown(track(), { clientX: 7 + 28, pointerId: 1 });
    expect(screen.getByTestId("crop-start").textContent).toBe("0:14");
    expect(mediaCalls.paused).toBeGreaterThan(pausesBefore);
  });

  it("takes the element's length for a clip recorded without one", () => {
    renderDialog({ durationSec: 0 });
    expect(screen.getByTestId("crop-end").textContent).toBe("0:01");
    act(() => reportLength(audio(), 42.4, "loadedmetadata"));
    expect(screen.getByTestId("crop-end").textContent).toBe("0:42");
  });

  it("loops the selection while playing", async () => {
    renderDialog();
    drag(7, 47);
    drag(207, 107);
    fireEvent.click(screen.getByRole("button", { name: "Play" }));
    await act(async () => {});
    expect(audio().currentTime).toBe(20);
    audio().currentTime = 49.97;
    fireEvent.timeUpdate(audio());
    // Moved back, and played once there.
    expect([audio().currentTime, mediaCalls.played]).toEqual([20, 2]);
    fireEvent.ended(audio());
    expect([audio().currentTime, mediaCalls.played]).toEqual([20, 3]);
  });

  it("hands the cut clip over and stays busy until its owner closes it", async () => {
    const onCreate = vi.fn((_clip: CropResult) => new Promise<void>(() => {}));
    renderDialog({ onCreate });
    drag(207, 27);
    fireEvent.click(screen.getByRole("button", { name: "Create new note" }));
    await act(async () => {});
    const [[clip]] = onCreate.mock.calls;
    expect(clip.durationSec).toBe(10);
    expect(readOggPages(clip.bytes).every((page) => page.serial === 77)).toBe(true);
    expect(screen.getByRole("button", { name: "Cancel" })).toHaveProperty("disabled", true);
  });

  it("shows why a file that is not Ogg cannot be cut, with flat bars", async () => {
    const mp3 = Uint8Array.from([0x49, 0x44, 0x33, 4, ...new Uint8Array(60)]);
    renderDialog({ oggBytes: mp3 });
    await act(async () => {});
    const bars = track().querySelectorAll("[data-selected]");
    expect(new Set([...bars].map((bar) => (bar as HTMLElement).style.height))).toEqual(
      new Set(["25%"]),
    );
    fireEvent.click(screen.getByRole("button", { name: "Create new note" }));
    await act(async () => {});
    expect(screen.getByRole("alert").textContent).toBe(
      "Input is not an OGG container (missing 'OggS' magic).",
    );
    expect(screen.getByRole("button", { name: "Create new note" })).toHaveProperty(
      "disabled",
      false,
    );
  });

  it("shows a creation failure's message, and a fixed text for one that is no error", async () => {
    const onCreate = vi
      .fn()
      .mockRejectedValueOnce(new Error("Quota reached"))
      .mockRejectedValueOnce("x");
    renderDialog({ onCreate });
    fireEvent.click(screen.getByRole("button", { name: "Create new note" }));
    await act(async () => {});
    expect(screen.getByRole("alert").textContent).toBe("Quota reached");
    fireEvent.click(screen.getByRole("button", { name: "Create new note" }));
    await act(async () => {});
    expect(screen.getByRole("alert").textContent).toBe("Couldn't create the new note.");
  });

  it("resets the selection and closes from the backdrop", () => {
    const props = renderDialog();
    const reset = screen.getByRole("button", { name: "Reset" });
    expect(reset).toHaveProperty("disabled", true);
    drag(7, 27);
    fireEvent.click(reset);
    expect(screen.getByTestId("crop-start").textContent).toBe("0:00");
    fireEvent.click(screen.getByTestId("dialog-backdrop"));
    expect(props.onClose).toHaveBeenCalled();
  });

  it("revokes its object URL when it goes", () => {
    const { unmount } = render(
      <CropDialog
        oggBytes={ogg}
        durationSec={5}
        onClose={() => {}}
        onCreate={async () => {}}
        decodeAudio={flat}
      />,
    );
    expect(URL.createObjectURL).toHaveBeenCalledTimes(1);
    unmount();
    expect(URL.revokeObjectURL).toHaveBeenCalledWith("blob:crop");
  });
});
