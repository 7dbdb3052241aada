// The window's open layers (dialogs, drawers, menus, pickers, sheets, viewers) in the order they
// opened: the order of the renders that opened them, so a layer opening together with one inside
// it still lies beneath it. One keydown listener serves them all: Escape goes to the topmost layer only, and Tab
// stays inside it when it traps the focus.

export interface Layer {
  /** The layer's root element, once it is mounted. */
  element: () => HTMLElement | null;
  /** Escape while this layer is on top; without it Escape does nothing there. */
  escape: () => void;
  trapFocus: boolean;
  /** From `nextLayerOrder`, taken in the render that opened the layer. */
  order: number;
}

const layers: Layer[] = [];
let lastOrder = 0;

export function nextLayerOrder(): number {
  lastOrder += 1;
  return lastOrder;
}

const FOCUSABLE = [
  "a[href]",
  "button:not([disabled])",
  "input:not([disabled]):not([type='hidden'])",
  "select:not([disabled])",
  "textarea:not([disabled])",
  "[contenteditable='true']",
  "[tabindex]:not([tabindex='-1'])",
].join(",");

function keepTabInside(root: HTMLElement, event: KeyboardEvent) {
  const focusable = [...root.querySelectorAll<HTMLElement>(FOCUSABLE)];
  const first = focusable.at(0);
  const last = focusable.at(-1);
  const active = document.activeElement;
  let target: HTMLElement | undefined;
  if (!first || !last) target = root;
  else if (!(active instanceof Node) || !root.contains(active))
    target = event.shiftKey ? last : first;
  else if (event.shiftKey && (active === first || active === root)) target = last;
  else if (!event.shiftKey && active === last) target = first;
  if (!target) return;
  event.preventDefault();
  target.focus();
}

function onKeyDown(event: KeyboardEvent) {
  const top = layers.at(-1);
  // A field that answers the key itself (a cleared search, an ended composition) keeps it.
  if (!top || event.defaultPrevented || event.isComposing) return;
  if (event.key === "Escape") {
    event.preventDefault();
    if (!event.repeat) top.escape();
  } else if (event.key === "Tab" && top.trapFocus) {
    const root = top.element();
    if (root) keepTabInside(root, event);
  }
}

/** Puts `layer` into the stack at its order; the answer takes it off again. */
export function pushLayer(layer: Layer): () => void {
  const above = layers.findIndex((open) => open.order > layer.order);
  layers.splice(above < 0 ? layers.length : above, 0, layer);
  if (layers.length === 1) window.addEventListener("keydown", onKeyDown);
  return () => {
    const index = layers.indexOf(layer);
    if (index < 0) return;
    layers.splice(index, 1);
    if (layers.length === 0) window.removeEventListener("keydown", onKeyDown);
  };
}
