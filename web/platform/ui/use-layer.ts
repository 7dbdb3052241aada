// Registers an overlay in the layer stack while it is open. The returned ref goes on the layer's
// root element, which takes the focus when nothing inside holds it; when the layer closes the
// focus goes back to the element that had it when the layer opened.
import { useEffect, useEffectEvent, useLayoutEffect, useRef, useState } from "react";
import { nextLayerOrder, pushLayer } from "./layer-stack";

export interface LayerOptions {
  /** Escape while this layer is the topmost one. Without it Escape does nothing there. */
  onEscape?: () => void;
  /** Keeps Tab inside the layer and moves the focus into it (default true). */
  trapFocus?: boolean;
  /** For a layer that stays mounted while closed (default true). */
  open?: boolean;
}

function focusedElement(): HTMLElement | null {
  const active = document.activeElement;
  return active instanceof HTMLElement && active !== document.body ? active : null;
}

/** Taken while rendering: a parent renders before its children, and by the time effects run a
 *  child's autoFocus has already moved the focus. */
function opening() {
  return { opener: focusedElement(), order: nextLayerOrder() };
}

export function useLayer<T extends HTMLElement = HTMLDivElement>({
  onEscape,
  trapFocus = true,
  open = true,
}: LayerOptions = {}) {
  const ref = useRef<T>(null);
  const escape = useEffectEvent(() => onEscape?.());
  const [opened, setOpened] = useState(() => (open ? opening() : null));
  const [wasOpen, setWasOpen] = useState(open);
  if (open !== wasOpen) {
    setWasOpen(open);
    setOpened(open ? opening() : null);
  }

  useLayoutEffect(() => {
    if (!opened) return;
    return pushLayer({ element: () => ref.current, escape, trapFocus, order: opened.order });
  }, [opened, trapFocus]);

  // After the commit and the children's own effects, so a field that focuses itself keeps the
  // focus and React's own restoring of the focus after a commit does not undo ours.
  useEffect(() => {
    const root = ref.current;
    if (!opened || !trapFocus || !root) return;
    const now = focusedElement();
    const inside = now !== null && root.contains(now);
    // An opener that left with the layer it lay in (a menu's item) hands over to what has the
    // focus now.
    const opener = opened.opener?.isConnected || inside ? opened.opener : now;
    if (!inside) root.focus({ preventScroll: true });
    return () => {
      const active = focusedElement();
      const focusWasInside = active === null || root.contains(active);
      if (focusWasInside && opener?.isConnected) opener.focus();
    };
  }, [opened, trapFocus]);

  return ref;
}
