// The bar at the top of the main window's content: the drawer's menu button when the window is
// narrow, and the import and quick-note buttons of the recording flow.
import { FileAudio, LoaderCircle, Menu, Mic } from "lucide-react";
import { useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { DRAG_REGION_ATTRIBUTE } from "../platform/native";
import { isMacUserAgent } from "../platform/flags";
import { useToast } from "../platform/providers/ToastProvider";
import { buttonClass, joinClassNames } from "../platform/ui/classes";
import { isTakeRunning, useRecording } from "./RecordingProvider";

export interface AppHeaderProps {
  showMenu: boolean;
  onMenuClick: () => void;
}

/** Imports an audio file; shows a spinner and refuses clicks while the import request runs. */
function ImportButton() {
  const { t } = useTranslation();
  const toast = useToast();
  const { importAudio } = useRecording();
  const [busy, setBusy] = useState(false);
  const running = useRef(false);

  const startImport = async () => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    try {
      if ((await importAudio()) === "queued") toast.success(t("Importing audio…"));
    } catch (error) {
      console.error("[import] failed:", error);
      toast.error(t("Failed to import audio."));
    } finally {
      running.current = false;
      setBusy(false);
    }
  };

  return (
    <button
      type="button"
      title={t("Import audio")}
      aria-label={t("Import audio")}
      aria-busy={busy}
      disabled={busy}
      className={buttonClass({ variant: "ghost", size: "sm" })}
      onClick={() => void startImport()}
    >
      {busy ? (
        <LoaderCircle size={16} className="animate-spin" aria-hidden="true" />
      ) : (
        <FileAudio size={16} aria-hidden="true" />
      )}
      {t("Import")}
    </button>
  );
}

export function AppHeader({ showMenu, onMenuClick }: AppHeaderProps) {
  const { t } = useTranslation();
  const { phase, openOverlay, startRecording } = useRecording();
  const running = isTakeRunning(phase);
  const dragRegion = { [DRAG_REGION_ATTRIBUTE]: "" };
  return (
    <header
      {...dragRegion}
      className={joinClassNames(
        "flex shrink-0 justify-between gap-2 border-b border-border px-3",
        isMacUserAgent ? "h-[68px] items-end pb-2" : "h-12 items-center",
      )}
    >
      {showMenu ? (
        <button
          type="button"
          title="Open menu"
          aria-label="Open menu"
          className={buttonClass({ variant: "ghost", size: "sm" })}
          onClick={onMenuClick}
        >
          <Menu size={18} aria-hidden="true" />
        </button>
      ) : (
        <span aria-hidden="true" />
      )}
      <div className="flex items-center gap-2">
        <ImportButton />
        <button
          type="button"
          className={buttonClass({ variant: running ? "inverse" : "surface", size: "sm" })}
          onClick={() => (running ? openOverlay() : void startRecording())}
        >
          <Mic size={16} aria-hidden="true" className={running ? "animate-pulse" : undefined} />
          {t(running ? "Recording" : "Quick note")}
        </button>
      </div>
    </header>
  );
}
