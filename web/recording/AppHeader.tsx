// The bar at the top of the main window's content: the drawer's menu button when the window is
// narrow, and the quick-note button of the recording flow.
import { Menu, Mic } from "lucide-react";
import { useTranslation } from "react-i18next";
import { DRAG_REGION_ATTRIBUTE } from "../platform/native";
import { isMacUserAgent } from "../platform/flags";
import { buttonClass, joinClassNames } from "../platform/ui/classes";
import { isTakeRunning, useRecording } from "./RecordingProvider";

export interface AppHeaderProps {
  showMenu: boolean;
  onMenuClick: () => void;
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
      <button
        type="button"
        className={buttonClass({ variant: running ? "inverse" : "surface", size: "sm" })}
        onClick={() => (running ? openOverlay() : void startRecording())}
      >
        <Mic size={16} aria-hidden="true" className={running ? "animate-pulse" : undefined} />
        {t(running ? "Recording" : "Quick note")}
      </button>
    </header>
  );
}
