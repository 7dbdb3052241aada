// A small menu beside its button, under it unless it only fits above, over a transparent layer
// that closes it on a click outside. Escape on top of it closes it too.
import type { ReactNode } from "react";
import { joinClassNames } from "../../platform/ui/classes";
import {
  placementClass,
  placementStyle,
  useFloatingPlacement,
} from "../../platform/ui/floating-placement";
import { useLayer } from "../../platform/ui/use-layer";

export function PopoverMenu({
  align,
  onClose,
  children,
}: {
  align: "left" | "right";
  onClose: () => void;
  children: ReactNode;
}) {
  const layer = useLayer({ onEscape: onClose });
  const placement = useFloatingPlacement(layer, true);
  return (
    <>
      <div className="fixed inset-0 z-40" aria-hidden="true" onClick={onClose} />
      <div
        ref={layer}
        role="menu"
        tabIndex={-1}
        style={placementStyle(placement)}
        className={joinClassNames(
          "absolute z-50 w-52 overflow-hidden rounded-xl border border-border bg-card py-1 shadow-lg outline-none",
          placementClass(placement),
          align === "left" ? "left-0" : "right-0",
        )}
      >
        {children}
      </div>
    </>
  );
}

export function MenuItem({
  danger = false,
  disabled = false,
  onClick,
  children,
}: {
  danger?: boolean;
  disabled?: boolean;
  onClick: () => void;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      role="menuitem"
      disabled={disabled}
      className={joinClassNames(
        "block w-full px-3 py-2 text-left text-sm hover:bg-background-secondary disabled:opacity-50",
        danger && "text-error",
      )}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

export const MenuDivider = () => <div className="my-1 h-px bg-border" />;
