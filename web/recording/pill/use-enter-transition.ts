// The entry of a floating element: false at the first render, true two animation frames after
// mounting, so that the element is painted in its starting state before it moves.
import { useEffect, useState, type CSSProperties } from "react";

/** The curve of every entry of the stack. */
const ENTER_CURVE = "cubic-bezier(0.33, 1, 0.68, 1)";

export function useEnterTransition(): boolean {
  const [entered, setEntered] = useState(false);
  useEffect(() => {
    let frame = requestAnimationFrame(() => {
      frame = requestAnimationFrame(() => setEntered(true));
    });
    return () => cancelAnimationFrame(frame);
  }, []);
  return entered;
}

/** Inline styles of an entry: from transparent, `rise` px lower and at `scale`, to its place. */
export function enterStyle(
  entered: boolean,
  { rise, scale = 1, ms }: { rise: number; scale?: number; ms: number },
): CSSProperties {
  return {
    opacity: entered ? 1 : 0,
    transform: entered ? undefined : `translateY(${rise}px) scale(${scale})`,
    transition: `opacity ${ms}ms ${ENTER_CURVE}, transform ${ms}ms ${ENTER_CURVE}, box-shadow 200ms ease-out`,
  };
}
