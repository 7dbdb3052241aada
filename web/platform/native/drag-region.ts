// Window drag regions: a primary-button press inside an element carrying the drag-region
// attribute (or the class velka-aq-drag) moves the window, unless it lands on a control.
import { getCurrentWindow } from "./windows";

export const DRAG_REGION_ATTRIBUTE = "data-velka-drag-region";
const DRAG_REGION = `[${DRAG_REGION_ATTRIBUTE}], .velka-aq-drag`;
const CONTROL = "button, a, input, textarea, select, [role='button'], [contenteditable='true']";

export function startsWindowDrag(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  const region = target.closest(DRAG_REGION);
  if (!region) return false;
  const control = target.closest(CONTROL);
  return control === null || !region.contains(control);
}

/** Installs the press handler on the document; returns its removal. */
export function installDragRegions(doc: Document = document): () => void {
  const onMouseDown = (event: MouseEvent) => {
    if (event.button !== 0 || !startsWindowDrag(event.target)) return;
    event.preventDefault();
    getCurrentWindow()
      .startDragging()
      .catch((error: unknown) => console.warn("[Window] start_dragging failed:", error));
  };
  doc.addEventListener("mousedown", onMouseDown);
  return () => doc.removeEventListener("mousedown", onMouseDown);
}
