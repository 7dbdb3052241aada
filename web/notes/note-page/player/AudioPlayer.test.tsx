import { act, fireEvent, render, screen } from "@testing-library/react";
import { createRef } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { i18nInit } from "../../../platform/i18n";
import { installFakeMediaElement, mediaCalls, reportLength } from "../../audio/fake-media-element";
import { AudioPlayer, type AudioPlayerProps } from "./AudioPlayer";
import { formatPlaybackTime, nextPlaybackSpeed, PLAYBACK_SPEEDS, skipPosition } from "./playback";

beforeEach(() => {
  i18nInit();
  installFakeMediaElement();
});

describe("playback helpers", () => {
  it.each([
    [0, "00:00"],
    [65.9, "01:05"],
    [3599, "59:59"],
    [3725, "1:02:05"],
    [36_000, "10:00:00"],
  ])("formatPlaybackTime(%d) reads %s", (seconds, label) => {
    expect(formatPlaybackTime(seconds)).toBe(label);
  });

  it("cycles the speeds from 1 through 2 back to 1, and any other rate to 0.5", () => {
    const seen = [1];
    for (let step = 0; step < 6; step++) seen.push(nextPlaybackSpeed(seen.at(-1)!));
    expect(seen).toEqual([1, 1.25, 1.5, 2, 0.5, 0.75, 1]);
    expect(nextPlaybackSpeed(3)).toBe(0.5);
    expect(PLAYBACK_SPEEDS).toEqual([0.5, 0.75, 1, 1.25, 1.5, 2]);
  });

  it.each([
    [10, -15, 100, 0],
    [90, 15, 100, 100],
    [40, 15, 100, 55],
    [90, 15, 0, 105],
  ])("skipping from %d by %d with length %d lands at %d", (from, step, length, landing) => {
    expect(skipPosition(from, step, length)).toBe(landing);
  });
});

function renderPlayer(props: Partial<AudioPlayerProps> = {}) {
  const audioRef = createRef<HTMLAudioElement>();
  const onReady = vi.fn();
  const view = render(
    <AudioPlayer src="blob:a" audioRef={audioRef} onReady={onReady} {...props} />,
  );
  const element = audioRef.current!;
  return { view, element, onReady, audioRef };
}

const fire = (element: HTMLMediaElement, event: string) =>
  act(() => {
    element.dispatchEvent(new Event(event));
  });
const shownLength = () => screen.getByTestId("player-length").textContent;

describe("AudioPlayer", () => {
  it("shows only a note without a source", () => {
    render(<AudioPlayer src={null} />);
    expect(screen.getByText("No audio available")).toBeTruthy();
    expect(screen.queryByRole("button")).toBeNull();
  });

  it("probes a stream without a length once, muted, and reports ready after the return to 0", () => {
    const { element, onReady } = renderPlayer();
    const moves: number[] = [];
    const mutedAtMoves: boolean[] = [];
    let position = 0;
    Object.defineProperty(element, "currentTime", {
      get: () => position,
      set: (value: number) => {
        moves.push(value);
        mutedAtMoves.push(element.muted);
        position = value;
      },
      configurable: true,
    });
    act(() => reportLength(element, Infinity, "loadedmetadata"));
    expect(moves).toEqual([1e10]);
    expect(element.muted).toBe(true);
    expect(onReady).not.toHaveBeenCalled();
    act(() => reportLength(element, Infinity, "loadedmetadata"));
    expect(moves).toEqual([1e10]);
    fire(element, "timeupdate");
    expect(screen.getByTestId("player-position").textContent).toBe("00:00");

    act(() => reportLength(element, 3725.2, "durationchange"));
    expect(moves).toEqual([1e10, 0]);
    expect(mutedAtMoves).toEqual([true, true]);
    expect(element.muted).toBe(false);
    expect(onReady).toHaveBeenCalledTimes(1);
    expect(shownLength()).toBe("1:02:05");
    act(() => reportLength(element, 3725.2, "loadedmetadata"));
    fire(element, "durationchange");
    expect(onReady).toHaveBeenCalledTimes(1);
  });

  it("restores a mute the user had set before the probe", () => {
    const { element } = renderPlayer();
    fireEvent.click(screen.getByTitle("Mute"));
    act(() => reportLength(element, Infinity, "loadedmetadata"));
    act(() => reportLength(element, 20, "durationchange"));
    expect(element.muted).toBe(true);
    expect(screen.getByTitle("Unmute")).toBeTruthy();
  });

  it("reports ready once per source, again for a new one", () => {
    const { element, onReady, view, audioRef } = renderPlayer();
    act(() => reportLength(element, 30, "loadedmetadata"));
    act(() => reportLength(element, 30, "loadedmetadata"));
    expect(onReady).toHaveBeenCalledTimes(1);
    view.rerender(<AudioPlayer src="blob:b" audioRef={audioRef} onReady={onReady} />);
    expect(shownLength()).toBe("00:00");
    act(() => reportLength(element, 45, "loadedmetadata"));
    expect(shownLength()).toBe("00:45");
    expect(onReady).toHaveBeenCalledTimes(2);
  });

  it("starts at the page's length and keeps the element's over a later one", () => {
    const { element, view, audioRef } = renderPlayer({ durationSec: 0 });
    expect(shownLength()).toBe("00:00");
    view.rerender(<AudioPlayer src="blob:a" audioRef={audioRef} durationSec={90} />);
    expect(shownLength()).toBe("01:30");
    act(() => reportLength(element, 61, "loadedmetadata"));
    view.rerender(<AudioPlayer src="blob:a" audioRef={audioRef} durationSec={120} />);
    expect(shownLength()).toBe("01:01");
  });

  it("skips 15 s within the length, and forward without bound while it is unknown", () => {
    const { element } = renderPlayer();
    element.currentTime = 10;
    fireEvent.click(screen.getByTitle("Forward 15s"));
    expect(element.currentTime).toBe(25);
    fireEvent.click(screen.getByTitle("Rewind 15s"));
    fireEvent.click(screen.getByTitle("Rewind 15s"));
    expect(element.currentTime).toBe(0);
    act(() => reportLength(element, 20, "loadedmetadata"));
    element.currentTime = 10;
    fireEvent.click(screen.getByTitle("Forward 15s"));
    expect(element.currentTime).toBe(20);
  });

  it("cycles the speed on the element and shows it", () => {
    const { element } = renderPlayer();
    const speed = screen.getByTitle("Playback speed");
    expect(speed.textContent).toBe("1x");
    fireEvent.click(speed);
    expect([speed.textContent, element.playbackRate]).toEqual(["1.25x", 1.25]);
    // Kept when the source is loaded again at its end.
    act(() => reportLength(element, 8, "loadedmetadata"));
    fire(element, "ended");
    expect([speed.textContent, element.playbackRate]).toEqual(["1.25x", 1.25]);
  });

  it("follows the element's play, pause, time and end", () => {
    const onTimeUpdate = vi.fn();
    const onEnded = vi.fn();
    const { element } = renderPlayer({ onTimeUpdate, onEnded });
    act(() => reportLength(element, 100, "loadedmetadata"));
    fireEvent.click(screen.getByRole("button", { name: "Play" }));
    expect(screen.getByRole("button", { name: "Pause" })).toBeTruthy();
    element.currentTime = 65;
    fire(element, "timeupdate");
    expect(onTimeUpdate).toHaveBeenLastCalledWith(65);
    expect(screen.getByTestId("player-position").textContent).toBe("01:05");
    fire(element, "ended");
    expect(onEnded).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("button", { name: "Play" })).toBeTruthy();
  });

  it("follows the element's position every frame while it plays", async () => {
    const { element } = renderPlayer();
    act(() => reportLength(element, 100, "loadedmetadata"));
    fireEvent.click(screen.getByRole("button", { name: "Play" }));
    element.currentTime = 65;
    const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    await act(nextFrame);
    expect(screen.getByTestId("player-position").textContent).toBe("01:05");
    fireEvent.click(screen.getByRole("button", { name: "Pause" }));
    element.currentTime = 70;
    await act(nextFrame);
    expect(screen.getByTestId("player-position").textContent).toBe("01:05");
  });

  it("reloads the source at its end and reports it ready again", () => {
    const { element, onReady } = renderPlayer();
    act(() => reportLength(element, 8, "loadedmetadata"));
    fire(element, "ended");
    expect([mediaCalls.loaded, onReady.mock.calls.length]).toEqual([1, 1]);
    act(() => reportLength(element, 8, "loadedmetadata"));
    expect(onReady).toHaveBeenCalledTimes(2);
  });

  it("loads the whole stream, so that WebKitGTK learns an Ogg stream's length", () => {
    expect(renderPlayer().element.preload).toBe("auto");
  });

  it.each([
    ["tells its length", 8, []],
    ["is probed for its length", Infinity, ["durationchange"]],
  ])(
    "holds a Play pressed before the element read the stream's start until it has, when the stream %s",
    (_label, length, later) => {
      const { element } = renderPlayer();
      fireEvent.click(screen.getByRole("button", { name: "Play" }));
      expect(mediaCalls.played).toBe(0);
      act(() => reportLength(element, length, "loadedmetadata"));
      expect(mediaCalls.played).toBe(later.length === 0 ? 1 : 0);
      for (const event of later) act(() => reportLength(element, 8, event));
      expect(mediaCalls.played).toBe(1);
      expect(screen.getByRole("button", { name: "Pause" })).toBeTruthy();
      // Once read, Play plays at once.
      fireEvent.click(screen.getByRole("button", { name: "Pause" }));
      fireEvent.click(screen.getByRole("button", { name: "Play" }));
      expect(mediaCalls.played).toBe(2);
    },
  );

  it("forgets a held Play when the source changes", () => {
    const { element, view, audioRef } = renderPlayer();
    fireEvent.click(screen.getByRole("button", { name: "Play" }));
    view.rerender(<AudioPlayer src="blob:b" audioRef={audioRef} />);
    act(() => reportLength(element, 8, "loadedmetadata"));
    expect(mediaCalls.played).toBe(0);
  });

  it("seeks from the bar and offers the crop unless busy", () => {
    const onCrop = vi.fn();
    const { element, view, audioRef } = renderPlayer({ onCrop });
    fireEvent.change(screen.getByRole("slider"), { target: { value: "42.5" } });
    expect(element.currentTime).toBe(42.5);
    fireEvent.click(screen.getByTitle("Crop to New Note"));
    expect(onCrop).toHaveBeenCalledTimes(1);
    view.rerender(<AudioPlayer src="blob:a" audioRef={audioRef} onCrop={onCrop} cropBusy />);
    expect(screen.getByTitle("Crop to New Note")).toHaveProperty("disabled", true);
  });
});
