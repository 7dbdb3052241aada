// The one placement rule for the main window's floating elements: they stand in one column over
// the bottom edge, above the recording sheet, and stack instead of covering one another. The
// column's height (with its distance from the edge) is published as `--floating-dock-height`, so
// that a bottom sheet and the scrolling content make room for it instead of lying under it.
import { createContext, use, useEffect, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";

export const DOCK_HEIGHT_VARIABLE = "--floating-dock-height";

/** Bottom padding that keeps content clear of the dock. */
export const DOCK_ROOM = { paddingBottom: `var(${DOCK_HEIGHT_VARIABLE}, 0px)` } as const;

const DOCK_CLASS =
  "pointer-events-none fixed inset-x-0 bottom-5 z-[70] flex flex-col-reverse items-center gap-2 px-4";

/** The place of an item in the column: lower orders stand nearer the bottom edge. */
export const DOCK_ORDER = { recording: 0, update: 1 } as const;

const DockContext = createContext<HTMLElement | null>(null);

/** The room the dock takes from the bottom of the window: none while it holds nothing. */
function occupiedHeight(dock: HTMLElement): number {
  if (dock.childElementCount === 0) return 0;
  return Math.max(0, Math.ceil(window.innerHeight - dock.getBoundingClientRect().top));
}

/** Mounts the dock and keeps its height published while it is mounted. */
export function FloatingDockProvider({ children }: { children: ReactNode }) {
  const [dock, setDock] = useState<HTMLDivElement | null>(null);

  useEffect(() => {
    if (!dock) return;
    const root = document.documentElement.style;
    const publish = () => root.setProperty(DOCK_HEIGHT_VARIABLE, `${occupiedHeight(dock)}px`);
    publish();
    const resizes = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(publish);
    resizes?.observe(dock);
    const changes = new MutationObserver(() => {
      // Items come and go as children; each is watched for its own size changes.
      for (const item of dock.children) resizes?.observe(item);
      publish();
    });
    changes.observe(dock, { childList: true });
    window.addEventListener("resize", publish);
    return () => {
      resizes?.disconnect();
      changes.disconnect();
      window.removeEventListener("resize", publish);
      root.removeProperty(DOCK_HEIGHT_VARIABLE);
    };
  }, [dock]);

  return (
    <DockContext value={dock}>
      {children}
      <div ref={setDock} data-testid="floating-dock" className={DOCK_CLASS} />
    </DockContext>
  );
}

export interface FloatingDockItemProps {
  order: number;
  children: ReactNode;
}

/** Puts `children` into the dock at `order`; outside a dock they get a column of their own. */
export function FloatingDockItem({ order, children }: FloatingDockItemProps) {
  const dock = use(DockContext);
  const item = (
    <div
      style={{ order }}
      className="flex w-full flex-col-reverse items-center gap-2 [&>*]:pointer-events-auto"
    >
      {children}
    </div>
  );
  return dock ? createPortal(item, dock) : <div className={DOCK_CLASS}>{item}</div>;
}
