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
    const { opener, order } = opened;
    const remove = pushLayer({ element: () => ref.current, escape, trapFocus, order });
    const root = ref.current;
    return () => {
      remove();
      const active = focusedElement();
      const focusWasInside = active === null || (root?.contains(active) ?? false);
      if (trapFocus && focusWasInside && opener?.isConnected) opener.focus();
    };
  }, [opened, trapFocus]);

  // After the children's own effects, so a field that focuses itself keeps the focus.
  useEffect(() => {
    const root = ref.current;
    if (!open || !trapFocus || !root) return;
    const active = focusedElement();
    if (!active || !root.contains(active)) root.focus({ preventScroll: true });
  }, [open, trapFocus]);

  return ref;
}
