// Moving a media element to a position. WebKitGTK's GStreamer player may stall when the position
// is set while it plays: the sound stops and the position stays at the target until the page plays
// it again. A playing element is therefore paused, moved, and played once it has sought.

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
