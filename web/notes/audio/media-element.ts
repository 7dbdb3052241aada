// Moving a media element and changing its speed. WebKitGTK's GStreamer player may stall when the
// position or the speed (which it changes by seeking) is set while it plays: the sound stops and the
// position stays until the page plays it again. A playing element is therefore paused first. A
// speed set while such a seek is under way leaves the player playing on but reporting no position:
// it waits until the element plays again.

// Elements paused to seek, which play on once they have sought.
const resuming = new WeakSet<HTMLMediaElement>();

/** Moves `element` to `seconds`; plays on from there when `play` is set (by default, when it was
 *  playing or about to play on after a seek). */
export function seekMedia(
  element: HTMLMediaElement,
  seconds: number,
  play = !element.paused || resuming.has(element),
) {
  if (!play) {
    element.currentTime = seconds;
    return;
  }
  if (!element.paused) element.pause();
  resuming.add(element);
  element.addEventListener(
    "seeked",
    () => {
      resuming.delete(element);
      void element.play()?.catch(() => {});
    },
    { once: true },
  );
  element.currentTime = seconds;
}

/** Sets the element's speed, kept when its source loads again (as at its end). A playing element
 *  takes it with a seek to where it is, made while paused. */
export function setMediaRate(element: HTMLMediaElement, rate: number) {
  if (resuming.has(element)) {
    element.addEventListener("seeked", () => setMediaRate(element, rate), { once: true });
    return;
  }
  const playing = !element.paused;
  if (playing) element.pause();
  element.defaultPlaybackRate = rate;
  element.playbackRate = rate;
  if (playing) seekMedia(element, element.currentTime, true);
}
