// Whether the window is narrower than the drawer breakpoint, followed on every resize.
import { useEffect, useState } from "react";

export const DRAWER_BREAKPOINT = 640;

function isNarrow(): boolean {
  return window.innerWidth < DRAWER_BREAKPOINT;
}

/** Calls `onWide` whenever a resize leaves the window wide. */
export function useNarrowWindow(onWide: () => void): boolean {
  const [narrow, setNarrow] = useState(isNarrow);
  useEffect(() => {
    const onResize = () => {
      const next = isNarrow();
      setNarrow(next);
      if (!next) onWide();
    };
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, [onWide]);
  return narrow;
}
