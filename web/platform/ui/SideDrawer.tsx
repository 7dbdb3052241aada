// A panel along the right edge over the dimmed page. Escape and a click on the backdrop go to
// the caller, which decides what they close.
import { useEffect, useEffectEvent, type ReactNode } from "react";

export interface SideDrawerProps {
  label: string;
  onBackdrop: () => void;
  onEscape: () => void;
  children: ReactNode;
}

export function SideDrawer({ label, onBackdrop, onEscape, children }: SideDrawerProps) {
  const escape = useEffectEvent((event: KeyboardEvent) => {
    if (event.key === "Escape" && !event.repeat) onEscape();
  });
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => escape(event);
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);
  return (
    <div className="fixed inset-0 z-[90] flex justify-end">
      <div
        className="animate-fade-in absolute inset-0 bg-black/40"
        aria-hidden="true"
        data-testid="drawer-backdrop"
        onClick={onBackdrop}
      />
      <div
        role="dialog"
        aria-modal="true"
        aria-label={label}
        className="animate-slide-in-right relative flex h-full w-full max-w-[28rem] flex-col bg-card shadow-xl"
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
