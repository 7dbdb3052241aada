import { beforeEach, describe, expect, it } from "vitest";
import { installFakeMediaElement } from "./fake-media-element";
import { seekMedia, setMediaRate } from "./media-element";

// What the element went through, in order.
function recorded(element: HTMLMediaElement): string[] {
  const events: string[] = [];
  for (const name of ["play", "pause", "seeked"]) {
    element.addEventListener(name, () => events.push(`${name}@${element.currentTime}`));
  }
  return events;
}

describe("seekMedia", () => {
  beforeEach(installFakeMediaElement);

  it.each([
    [
      "a playing element plays on, paused while it seeks",
      true,
      undefined,
      ["pause@0", "seeked@4", "play@4"],
    ],
    ["a paused element stays paused", false, undefined, ["seeked@4"]],
    ["a paused element asked to play plays once moved", false, true, ["seeked@4", "play@4"]],
  ])("%s", (_label, startPlaying, play, expected) => {
    const element = document.createElement("audio");
    if (startPlaying) void element.play();
    const events = recorded(element);
    seekMedia(element, 4, play);
    expect(events).toEqual(expected);
  });

  it("plays once per seek", () => {
    const element = document.createElement("audio");
    seekMedia(element, 4, true);
    const events = recorded(element);
    element.currentTime = 5;
    expect(events).toEqual(["seeked@5"]);
  });
});

describe("setMediaRate", () => {
  beforeEach(installFakeMediaElement);

  // The engine applies a speed with a seek of its own, which one of the page's would race.
  it.each([
    ["a playing element plays on with neither a pause nor a seek", true, false],
    ["a paused element stays paused", false, true],
  ])("%s", (_label, startPlaying, paused) => {
    const element = document.createElement("audio");
    if (startPlaying) void element.play();
    const events = recorded(element);
    setMediaRate(element, 2);
    expect([events, element.paused, element.playbackRate]).toEqual([[], paused, 2]);
    // Kept when the source loads again.
    element.load();
    expect([element.playbackRate, element.defaultPlaybackRate]).toEqual([2, 2]);
  });

  // Speeds asked in a row while playing: one engine seek at a time, the last speed wins.
  it.each([
    ["the position moves on", (element: HTMLMediaElement) => advance(element, 3.1)],
    ["the element is paused", (element: HTMLMediaElement) => element.pause()],
    ["the element ends", (element: HTMLMediaElement) => element.dispatchEvent(new Event("ended"))],
  ])("a playing element takes the last of several speeds once %s", (_label, settle) => {
    const element = document.createElement("audio");
    void element.play();
    advance(element, 3);
    setMediaRate(element, 2);
    setMediaRate(element, 0.5);
    setMediaRate(element, 1);
    advance(element, 3);
    expect([element.playbackRate, element.defaultPlaybackRate]).toEqual([2, 1]);
    settle(element);
    expect(element.playbackRate).toBe(1);
    // Settled at the speed asked: the next one applies at once.
    if (!element.paused) advance(element, 3.2);
    setMediaRate(element, 1.5);
    expect(element.playbackRate).toBe(1.5);
  });
});

// The element reports playing at `seconds`, as a time update does.
function advance(element: HTMLMediaElement, seconds: number) {
  Object.defineProperty(element, "currentTime", { value: seconds, configurable: true });
  element.dispatchEvent(new Event("timeupdate"));
}
