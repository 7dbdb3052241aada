// Moving a media element and changing its speed. WebKitGTK's GStreamer player may stall when the
// position is set while it plays: the sound stops and the position stays until the page plays it
// again. A playing element is therefore paused first. The speed it changes with a seek of its own,
// which a seek of the page's, or another speed's, at the same time may undo or freeze: the speed
// is only set, and a playing element takes the next speed once it plays on after the last one.

/** Moves `element` to `seconds`; plays on from there when `play` is set (by default, when it was
 *  playing). */
export function seekMedia(element: HTMLMediaElement, seconds: number, play = !element.paused) {
  if (!play) {
    element.currentTime = seconds;
    return;
  }
  if (!element.paused) element.pause();
  element.addEventListener("seeked", () => void element.play()?.catch(() => {}), { once: true });
  element.currentTime = seconds;
}

/** Speeds asked of a playing element while it settles into the last one: the latest is applied
 *  once the position moves on. */
const settling = new WeakMap<HTMLMediaElement, { asked: number }>();

/** Sets the element's speed, kept when its source loads again (as at its end). */
export function setMediaRate(element: HTMLMediaElement, rate: number) {
  element.defaultPlaybackRate = rate;
  const pending = settling.get(element);
  if (pending) {
    pending.asked = rate;
    return;
  }
  element.playbackRate = rate;
  if (!element.paused) awaitSettled(element, rate);
}

/** Holds later speeds until the element plays on past where `rate` was set, or stops playing. */
function awaitSettled(element: HTMLMediaElement, rate: number) {
  const pending = { asked: rate };
  settling.set(element, pending);
  const from = element.currentTime;
  const events = ["timeupdate", "pause", "ended", "emptied"] as const;
  const settle = (event: Event) => {
    if (event.type === "timeupdate" && element.currentTime === from) return;
    for (const name of events) element.removeEventListener(name, settle);
    settling.delete(element);
    if (pending.asked !== element.playbackRate) setMediaRate(element, pending.asked);
  };
  for (const name of events) element.addEventListener(name, settle);
}
