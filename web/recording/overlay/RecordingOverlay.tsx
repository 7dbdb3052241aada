// The main window's recording sheet: the start view, the running take or the error, over a dimmed
// window. It holds no recording logic: it shows the recording state and calls its actions.
import { TriangleAlert } from "lucide-react";
import { useEffect, useEffectEvent, useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { DRAG_REGION_ATTRIBUTE } from "../../platform/native";
import { buttonClass, joinClassNames } from "../../platform/ui/classes";
import { ConfirmDialog } from "../../platform/ui/ConfirmDialog";
import { DOCK_ROOM } from "../../platform/ui/FloatingDock";
import { useLayer } from "../../platform/ui/use-layer";
import { isTakeRunning, useRecording } from "../RecordingProvider";
import { HighlightDialog } from "./HighlightDialog";
import { firstImageItem } from "./image-files";
import { markerChipItems, type MarkerChipItem } from "./marker-chips";
import { MarkerImageViewer } from "./MarkerImageViewer";
import { RecordingStartView } from "./RecordingStartView";
import { RecordingView } from "./RecordingView";

/** How long the sheet takes to leave before it unmounts. */
export const OVERLAY_EXIT_MS = 350;

const dragRegion = { [DRAG_REGION_ATTRIBUTE]: "" };

/** Mounted at once when `visible` turns true and shown two frames later; unshown at once when it
 *  turns false and unmounted 350 ms later. */
function useSheetTransition(visible: boolean): { mounted: boolean; shown: boolean } {
  const [mounted, setMounted] = useState(visible);
  const [shown, setShown] = useState(false);
  const [previous, setPrevious] = useState(visible);
  if (previous !== visible) {
    setPrevious(visible);
    if (visible) setMounted(true);
    else setShown(false);
  }
  useEffect(() => {
    if (visible) {
      let frame = requestAnimationFrame(() => {
        frame = requestAnimationFrame(() => setShown(true));
      });
      return () => cancelAnimationFrame(frame);
    }
    const timer = setTimeout(() => setMounted(false), OVERLAY_EXIT_MS);
    return () => clearTimeout(timer);
  }, [visible]);
  return { mounted, shown };
}

function ErrorView({
  message,
  onRetry,
  onClose,
}: {
  message: string;
  onRetry: () => void;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  return (
    <div className="flex flex-1 flex-col items-center justify-center gap-3 px-6 text-center">
      <span className="flex h-14 w-14 items-center justify-center rounded-full bg-error-bg">
        <TriangleAlert size={26} className="text-error" aria-hidden="true" />
      </span>
      <h2 className="text-lg font-semibold text-foreground">{t("Something went wrong")}</h2>
      <p className="max-w-[22rem] text-sm text-foreground-secondary">{message}</p>
      <div className="mt-3 flex gap-2">
        <button type="button" className={buttonClass({ size: "sm" })} onClick={onRetry}>
          {t("Try Again")}
        </button>
        <button
          type="button"
          className={buttonClass({ variant: "ghost", size: "sm" })}
          onClick={onClose}
        >
          {t("Close")}
        </button>
      </div>
    </div>
  );
}

type Viewing = { kind: "image"; url: string; id: string } | { kind: "highlight"; id: string };

export function RecordingOverlay() {
  const { t } = useTranslation();
  const recording = useRecording();
  const { phase, overlayVisible, localMarkers, closeOverlay, addImageMarker } = recording;
  const { mounted, shown } = useSheetTransition(overlayVisible);
  const [confirmingDiscard, setConfirmingDiscard] = useState(false);
  const [viewing, setViewing] = useState<Viewing | null>(null);
  const chips = useMemo(() => markerChipItems(localMarkers), [localMarkers]);
  const running = isTakeRunning(phase);
  // The layers over the sheet take Escape first; hiding the sheet closes them.
  const sheet = useLayer<HTMLElement>({ open: overlayVisible, onEscape: closeOverlay });
  const [wasVisible, setWasVisible] = useState(overlayVisible);
  if (wasVisible !== overlayVisible) {
    setWasVisible(overlayVisible);
    if (!overlayVisible) {
      setConfirmingDiscard(false);
      setViewing(null);
    }
  }

  const onPaste = useEffectEvent((event: ClipboardEvent) => {
    const item = firstImageItem(event.clipboardData?.items);
    if (!item) return;
    event.preventDefault();
    const file = item.getAsFile();
    if (file) addImageMarker(file);
  });
  useEffect(() => {
    if (!overlayVisible || !running) return;
    const listener = (event: ClipboardEvent) => onPaste(event);
    document.addEventListener("paste", listener);
    return () => document.removeEventListener("paste", listener);
  }, [overlayVisible, running]);

  if (!mounted) return null;

  const openChip = (chip: MarkerChipItem) =>
    setViewing(
      chip.type === "image" && chip.imageUrl
        ? { kind: "image", url: chip.imageUrl, id: chip.id }
        : { kind: "highlight", id: chip.id },
    );
  const highlight =
    viewing?.kind === "highlight" ? chips.find((chip) => chip.id === viewing.id) : undefined;

  return (
    <>
      <div
        aria-hidden="true"
        data-testid="overlay-backdrop"
        className={joinClassNames(
          "fixed inset-0 z-[60] bg-black/40 transition-opacity duration-300 ease-out",
          shown ? "opacity-100" : "opacity-0",
        )}
        onClick={closeOverlay}
        {...dragRegion}
      />
      <section
        ref={sheet}
        role="dialog"
        aria-modal="true"
        aria-label={t("Recording")}
        data-testid="recording-overlay"
        data-shown={shown}
        style={DOCK_ROOM}
        tabIndex={-1}
        className={joinClassNames(
          "fixed outline-none inset-x-0 bottom-0 z-[60] flex h-[calc(100vh-48px)] flex-col rounded-t-3xl bg-card shadow-2xl transition-transform duration-300 ease-out",
          shown ? "translate-y-0" : "translate-y-full",
        )}
      >
        <div className="h-3 shrink-0" {...dragRegion} />
        <button
          type="button"
          aria-label={t("Close")}
          data-testid="overlay-grab-bar"
          className="mx-auto mb-2 h-1.5 w-10 shrink-0 rounded-full bg-border hover:bg-foreground-tertiary"
          onClick={closeOverlay}
        />
        {phase === "idle" && (
          <RecordingStartView
            selectedEvent={recording.selectedEvent}
            onStart={() => void recording.startRecording()}
            onCancelEvent={() => recording.setSelectedEvent(null)}
            onClose={closeOverlay}
          />
        )}
        {running && (
          <RecordingView
            recording={recording}
            chips={chips}
            onOpenChip={openChip}
            onDiscard={() => setConfirmingDiscard(true)}
          />
        )}
        {phase === "error" && (
          <ErrorView
            message={recording.errorMessage}
            onRetry={recording.resetToIdle}
            onClose={closeOverlay}
          />
        )}
      </section>
      {viewing?.kind === "image" && (
        <MarkerImageViewer
          imageUrl={viewing.url}
          markerId={viewing.id}
          onClose={() => setViewing(null)}
          onDelete={recording.removeMarker}
        />
      )}
      {highlight && (
        <HighlightDialog
          item={highlight}
          onClose={() => setViewing(null)}
          onDelete={recording.removeMarker}
        />
      )}
      <ConfirmDialog
        open={confirmingDiscard}
        title={t("Discard Recording")}
        message={t("Are you sure you want to discard this recording? It cannot be recovered.")}
        confirmLabel={t("Discard")}
        variant="danger"
        onConfirm={() => {
          setConfirmingDiscard(false);
          void recording.discardRecording();
        }}
        onCancel={() => setConfirmingDiscard(false)}
      />
    </>
  );
}
