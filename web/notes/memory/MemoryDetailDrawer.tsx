// The detail drawer of the memory library: a panel sliding in from the right over a dimmed page,
// holding one memory or one entity. Escape on top of it closes it.
import { X } from "lucide-react";
import { useTranslation } from "react-i18next";
import { useLayer } from "../../platform/ui/use-layer";
import { EntityDetail } from "./EntityDetail";
import { MemoryDetail } from "./MemoryDetail";
import type { DrawerTarget } from "./memory-types";

export function MemoryDetailDrawer({
  target,
  onClose,
}: {
  target: DrawerTarget;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const Detail = target.kind === "entity" ? EntityDetail : MemoryDetail;
  const layer = useLayer<HTMLElement>({ onEscape: onClose });
  return (
    <div role="dialog" aria-modal="true" className="fixed inset-0 z-[90]">
      <div
        aria-hidden="true"
        data-testid="memory-drawer-backdrop"
        className="animate-fade-in absolute inset-0 bg-black/40"
        onClick={onClose}
      />
      <aside
        ref={layer}
        tabIndex={-1}
        className="animate-slide-in-right absolute outline-none inset-y-0 right-0 flex w-full max-w-[448px] flex-col border-l border-border bg-background shadow-lg"
      >
        <div className="flex justify-end p-3 pb-0">
          <button
            type="button"
            aria-label={t("Close")}
            className="rounded-lg p-1.5 text-foreground-secondary hover:bg-background-secondary"
            onClick={onClose}
          >
            <X size={18} aria-hidden="true" />
          </button>
        </div>
        <div className="min-h-0 flex-1 overflow-y-auto px-5 pb-6">
          <Detail key={`${target.kind}:${target.id}`} id={target.id} onClose={onClose} />
        </div>
      </aside>
    </div>
  );
}
