// Windowing of a long list inside a scroll area: only the items near the view are drawn, between
// two spacers that stand for the others. Drawn items are measured and their heights kept in
// `measured`, so that a list drawn again (coming back to the page) has the same height and its
// scroll offset can be put back exactly. An item above the view that turns out taller or shorter
// than assumed moves the scroll offset by the difference, so that what shows does not jump.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { itemTops, itemsMeeting, type ItemRange, type WindowItem } from "./list-window";

interface View {
  /** The view's top in the list's own coordinates (negative while the list starts lower). */
  top: number;
  height: number;
}

export interface ListWindow extends ItemRange {
  /** The height standing for the items before `start`. */
  padTop: number;
  /** The height standing for the items from `end` on. */
  padBottom: number;
  /** The ref of the element holding the spacers and the items. */
  attachList: (element: HTMLElement | null) => void;
  /** The ref of each drawn item's outer element, which carries `windowItemAttributes`. */
  measureItem: (element: HTMLElement | null) => (() => void) | undefined;
}

/** The attributes that let `measureItem` tell which item an element draws. */
export const windowItemAttributes = (key: string, index: number) => ({
  "data-window-key": key,
  "data-window-index": index,
});

/** Where the view is, in the list's coordinates. */
function viewOf(area: HTMLElement, list: HTMLElement): View {
  return {
    top: area.getBoundingClientRect().top - list.getBoundingClientRect().top,
    height: area.clientHeight,
  };
}

interface Drawn {
  tops: Float64Array;
  range: ItemRange;
  scrollArea: HTMLElement | null;
  list: HTMLElement | null;
  measured: Map<string, number>;
  remeasured: () => void;
}

/** Keeps the heights of the items measured; an item above the view whose height differs from the
 *  one assumed moves the scroll offset by the difference. */
function keepHeights(entries: ResizeObserverEntry[], drawn: Drawn) {
  const { tops, scrollArea, list, measured } = drawn;
  let changed = false;
  let shift = 0;
  for (const entry of entries) {
    const element = entry.target as HTMLElement;
    const key = element.dataset.windowKey;
    const index = Number(element.dataset.windowIndex);
    const height = entry.borderBoxSize[0]?.blockSize ?? element.offsetHeight;
    if (key === undefined || !(index < tops.length - 1)) continue;
    const assumed = tops[index + 1] - tops[index];
    measured.set(key, height);
    if (height === assumed) continue;
    changed = true;
    if (scrollArea && list && tops[index] < viewOf(scrollArea, list).top) shift += height - assumed;
  }
  if (shift !== 0 && scrollArea) scrollArea.scrollTop += shift;
  if (changed) drawn.remeasured();
}

export function useListWindow(
  items: readonly WindowItem[],
  measured: Map<string, number>,
  scrollArea: HTMLElement | null,
  overscanPx: number,
): ListWindow {
  const [list, setList] = useState<HTMLElement | null>(null);
  // Until the scroll area is known the view is taken to be the window's top.
  const [view, setView] = useState<View>(() => ({ top: 0, height: window.innerHeight }));
  const [measuredVersion, setMeasuredVersion] = useState(0);
  const tops = useMemo(
    () => itemTops(items, measured),
    // The heights are read anew after each measurement that changed one.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [items, measured, measuredVersion],
  );
  const range = itemsMeeting(tops, view.top - overscanPx, view.top + view.height + overscanPx);
  const remeasured = useCallback(() => setMeasuredVersion((version) => version + 1), []);
  const latest = useRef<Drawn>({ tops, range, scrollArea, list, measured, remeasured });
  useLayoutEffect(() => {
    latest.current = { tops, range, scrollArea, list, measured, remeasured };
  });

  // A scroll or a resize (the first observation included) draws other items only when the items
  // near the view change; at once, so that the frame painted after a scroll shows them.
  useLayoutEffect(() => {
    if (!scrollArea || !list) return;
    const follow = () => {
      const next = viewOf(scrollArea, list);
      const wanted = itemsMeeting(
        latest.current.tops,
        next.top - overscanPx,
        next.top + next.height + overscanPx,
      );
      const { start, end } = latest.current.range;
      if (wanted.start !== start || wanted.end !== end) flushSync(() => setView(next));
    };
    scrollArea.addEventListener("scroll", follow, { passive: true });
    const resizes = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(follow);
    resizes?.observe(scrollArea);
    return () => {
      scrollArea.removeEventListener("scroll", follow);
      resizes?.disconnect();
    };
  }, [scrollArea, list, overscanPx]);

  const heights = useRef<ResizeObserver | null>(null);
  useEffect(
    () => () => {
      heights.current?.disconnect();
      heights.current = null;
    },
    [],
  );
  const measureItem = useCallback((element: HTMLElement | null) => {
    if (!element || typeof ResizeObserver === "undefined") return undefined;
    heights.current ??= new ResizeObserver((entries) => keepHeights(entries, latest.current));
    const observer = heights.current;
    observer.observe(element);
    return () => observer.unobserve(element);
  }, []);

  const height = tops[tops.length - 1];
  return {
    ...range,
    padTop: tops[range.start],
    padBottom: height - tops[range.end],
    attachList: setList,
    measureItem,
  };
}
