// Moving a media element and changing its speed. WebKitGTK's GStreamer player may stall when the
// position is set while it plays: the sound stops and the position stays until the page plays it
// again. A playing element is therefore paused first. The speed it changes with a seek of its own,
// which a seek of the page's at the same time may undo or freeze: the speed is only set.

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

/** Sets the element's speed, kept when its source loads again (as at its end). */
export function setMediaRate(element: HTMLMediaElement, rate: number) {
  element.defaultPlaybackRate = rate;
  element.playbackRate = rate;
}
