// An image marker at full size over the whole window, with its removal.
import { Trash2, X } from "lucide-react";
import { useTranslation } from "react-i18next";
import { useLayer } from "../../platform/ui/use-layer";

export interface MarkerImageViewerProps {
  imageUrl: string;
  markerId: string;
  onClose: () => void;
  onDelete: (id: string) => void;
}

export function MarkerImageViewer({
  imageUrl,
  markerId,
  onClose,
  onDelete,
}: MarkerImageViewerProps) {
  const { t } = useTranslation();
  const layer = useLayer({ onEscape: onClose });
  return (
    <div
      ref={layer}
      role="dialog"
      aria-modal="true"
      aria-label={t("Full size")}
      data-testid="marker-image-viewer"
      tabIndex={-1}
      className="animate-fade-in fixed outline-none inset-0 z-[80] flex items-center justify-center bg-black/90"
      onClick={onClose}
    >
      <img
        src={imageUrl}
        alt={t("Full size")}
        className="max-h-[80vh] max-w-[85vw] rounded-lg object-contain"
        onClick={(event) => event.stopPropagation()}
      />
      <button
        type="button"
        aria-label={t("Remove")}
        title={t("Remove")}
        className="absolute top-4 left-4 rounded-full bg-white/10 p-2 text-white hover:bg-red-500/80"
        onClick={(event) => {
          event.stopPropagation();
          onDelete(markerId);
          onClose();
        }}
      >
        <Trash2 size={18} aria-hidden="true" />
      </button>
      <button
        type="button"
        aria-label={t("Close")}
        className="absolute top-4 right-4 rounded-full bg-white/10 p-2 text-white hover:bg-white/20"
        onClick={(event) => {
          event.stopPropagation();
          onClose();
        }}
      >
        <X size={18} aria-hidden="true" />
      </button>
    </div>
  );
}
