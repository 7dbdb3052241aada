// Where a recording indicator the user has not placed yet opens: near the top right corner of the
// primary monitor, or in the nearest other corner when the main window lies there.
import type { Position, Size } from "../platform/native";

export interface Rect extends Position, Size {}

/** The indicator's distance from a monitor's left and right edges. */
const SIDE_MARGIN = 24;
/** The indicator's distance from a monitor's top and bottom edges. */
const END_MARGIN = 56;

/** A rectangle given in physical pixels, in logical ones; a scale of 0 counts as 1. */
export function logicalRect(position: Position, size: Size, scaleFactor: number): Rect {
  const scale = scaleFactor || 1;
  return {
    x: position.x / scale,
    y: position.y / scale,
    width: size.width / scale,
    height: size.height / scale,
  };
}

export function overlaps(a: Rect, b: Rect): boolean {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

/** The corner places of a window of `size` on `monitor`, the top right one first. The bottom left
 *  one is left out: a rectangle that covers the other three covers it too. */
function corners(monitor: Rect, size: Size): Position[] {
  const left = monitor.x + SIDE_MARGIN;
  const right = Math.max(monitor.x, monitor.x + monitor.width - size.width - SIDE_MARGIN);
  const top = monitor.y + END_MARGIN;
  const bottom = Math.max(top, monitor.y + monitor.height - size.height - END_MARGIN);
  return [
    { x: right, y: top },
    { x: left, y: top },
    { x: right, y: bottom },
  ].map(({ x, y }) => ({ x: Math.round(x), y: Math.round(y) }));
}

/** Where a new indicator of `size` opens on `monitor` (all in logical pixels): the top right
 *  corner, unless the shown main window covers it; then the free corner nearest to the top right
 *  one. When the main window covers every corner, the top right one. */
export function indicatorCorner(monitor: Rect, size: Size, mainWindow: Rect | null): Position {
  const [topRight, ...others] = corners(monitor, size);
  if (!mainWindow) return topRight;
  const distance = (place: Position) => Math.hypot(place.x - topRight.x, place.y - topRight.y);
  const free = [topRight, ...others]
    .filter((place) => !overlaps({ ...place, ...size }, mainWindow))
    .sort((a, b) => distance(a) - distance(b));
  return free[0] ?? topRight;
}
