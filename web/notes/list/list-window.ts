// Where the items of a long list of differing heights lie: each item's top from the heights
// measured so far (its estimate until it has been drawn), and which items meet a span of the list.

export interface WindowItem {
  /** Names the item's measured height; the same for the same item across renders and pages. */
  key: string;
  /** Its height until it has been drawn once. */
  estimatePx: number;
}

/** The items' tops; the entry after the last item is the list's height. */
export function itemTops(
  items: readonly WindowItem[],
  measured: ReadonlyMap<string, number>,
): Float64Array {
  const tops = new Float64Array(items.length + 1);
  items.forEach((item, index) => {
    tops[index + 1] = tops[index] + (measured.get(item.key) ?? item.estimatePx);
  });
  return tops;
}

/** The first item whose bottom is below `y`; the item count when none is. */
function firstEndingBelow(tops: Float64Array, y: number): number {
  let low = 0;
  let high = tops.length - 1;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (tops[middle + 1] > y) high = middle;
    else low = middle + 1;
  }
  return low;
}

/** The first item whose top is at or below `y`; the item count when none is. */
function firstStartingAtOrBelow(tops: Float64Array, y: number): number {
  let low = 0;
  let high = tops.length - 1;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (tops[middle] >= y) high = middle;
    else low = middle + 1;
  }
  return low;
}

export interface ItemRange {
  start: number;
  /** One past the last item. */
  end: number;
}

/** The items that meet the span [`from`, `to`) of the list. */
export function itemsMeeting(tops: Float64Array, from: number, to: number): ItemRange {
  const start = firstEndingBelow(tops, from);
  return { start, end: Math.max(start, firstStartingAtOrBelow(tops, to)) };
}
