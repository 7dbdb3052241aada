// Where a popover menu opens so that it stays inside the window: under its button when it fits
// there, else flipped above it, and shifted sideways by the least that keeps it off the edges.
import { useLayoutEffect, useState, type RefObject } from "react";

export interface FloatingPlacement {
  side: "below" | "above";
  /** Sideways shift in pixels from the place the menu's own classes give it. */
  shiftX: number;
  /** A height limit when neither side holds the whole menu; the menu then scrolls. */
  maxHeight?: number;
}

export const DEFAULT_PLACEMENT: FloatingPlacement = { side: "below", shiftX: 0 };

/** The distance a menu keeps from the window's edges. */
export const EDGE_MARGIN = 8;
/** The space between the button and the menu. */
export const MENU_GAP = 4;

interface Box {
  left: number;
  width: number;
  height: number;
}

/** The placement of a menu of `menu`'s size (at its unshifted place) opened from `anchor`. */
export function placeFloating(
  anchor: { top: number; bottom: number },
  menu: Box,
  viewport: { width: number; height: number },
): FloatingPlacement {
  const roomBelow = viewport.height - anchor.bottom - MENU_GAP - EDGE_MARGIN;
  const roomAbove = anchor.top - MENU_GAP - EDGE_MARGIN;
  const side = menu.height <= roomBelow || roomBelow >= roomAbove ? "below" : "above";
  const room = side === "below" ? roomBelow : roomAbove;

  const lowest = EDGE_MARGIN - menu.left;
  const highest = viewport.width - EDGE_MARGIN - (menu.left + menu.width);
  // A menu wider than the window keeps its left edge inside.
  const shiftX = Math.max(lowest, Math.min(0, highest));

  return menu.height <= room
    ? { side, shiftX }
    : { side, shiftX, maxHeight: Math.max(0, Math.floor(room)) };
}

/** Measures the open menu (the element of `ref`) against its parent, the button's box, and
 *  answers where it goes; a closed menu goes back to the default. */
export function useFloatingPlacement(ref: RefObject<HTMLElement | null>, open: boolean) {
  const [placement, setPlacement] = useState<FloatingPlacement>(DEFAULT_PLACEMENT);

  useLayoutEffect(() => {
    const menu = ref.current;
    const anchor = menu?.parentElement;
    if (!open || !menu || !anchor) {
      setPlacement(DEFAULT_PLACEMENT);
      return;
    }
    const box = menu.getBoundingClientRect();
    setPlacement(
      placeFloating(
        anchor.getBoundingClientRect(),
        { left: box.left, width: box.width, height: menu.scrollHeight },
        { width: window.innerWidth, height: window.innerHeight },
      ),
    );
  }, [ref, open]);

  return placement;
}

/** The classes of a menu placed beside its button's box (its parent, positioned). */
export const placementClass = (placement: FloatingPlacement) =>
  placement.side === "below" ? "top-full mt-1" : "bottom-full mb-1";

/** The inline style of the placement: the sideways shift and any height limit. */
export const placementStyle = (placement: FloatingPlacement) => ({
  translate: `${placement.shiftX}px 0`,
  ...(placement.maxHeight === undefined
    ? {}
    : { maxHeight: placement.maxHeight, overflowY: "auto" as const }),
});
