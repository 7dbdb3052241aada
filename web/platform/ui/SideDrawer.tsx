// A panel along the right edge over the dimmed page, a layer of the window. Escape on top of it
// and a click on the backdrop go to the caller, which decides what they close.
import type { ReactNode } from "react";
import { useLayer } from "./use-layer";

export interface SideDrawerProps {
  label: string;
  onBackdrop: () => void;
  onEscape: () => void;
  children: ReactNode;
}

export function SideDrawer({ label, onBackdrop, onEscape, children }: SideDrawerProps) {
  const layer = useLayer({ onEscape });
  return (
    <div className="fixed inset-0 z-[90] flex justify-end">
      <div
        className="animate-fade-in absolute inset-0 bg-black/40"
        aria-hidden="true"
        data-testid="drawer-backdrop"
        onClick={onBackdrop}
      />
      <div
        ref={layer}
        role="dialog"
        aria-modal="true"
        aria-label={label}
        tabIndex={-1}
        className="animate-slide-in-right relative outline-none flex h-full w-full max-w-[28rem] flex-col bg-card shadow-xl"
      >
        {children}
      </div>
    </div>
  );
}

export function DrawerHeader({ children }: { children: ReactNode }) {
  return (
    <header className="flex items-center gap-2 border-b border-border px-4 py-3">{children}</header>
  );
}
