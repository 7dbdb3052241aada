// The recording's stack in the main window's floating dock: the running take's pill while the
// overlay is hidden, the auto-stop countdown outside the desktop app, and a card per upload.
import { DOCK_ORDER, FloatingDockItem } from "../../platform/ui";
import { isDesktopRuntime } from "../../platform/windows/desktop-runtime";
import { isTakeRunning, useRecording } from "../RecordingProvider";
import { AutoStopCard } from "./AutoStopCard";
import { RecordingStatusPill } from "./RecordingStatusPill";
import { UploadCard } from "./UploadCard";

export function RecordingPill() {
  const recording = useRecording();
  const { phase, overlayVisible, pendingAutoStop, uploads } = recording;
  const running = isTakeRunning(phase);
  const showPill = running && !overlayVisible;
  const autoStop = running && !isDesktopRuntime() ? pendingAutoStop : null;
  if (!showPill && !autoStop && uploads.length === 0) return null;

  const paused = phase === "paused";
  return (
    <FloatingDockItem order={DOCK_ORDER.recording}>
      <div
        data-testid="recording-pill-stack"
        className="pointer-events-none flex flex-col-reverse items-center gap-2 [&>*]:pointer-events-auto"
      >
        {showPill && (
          <RecordingStatusPill
            isPaused={paused}
            elapsed={recording.elapsed}
            onTogglePause={() =>
              void (paused ? recording.resumeRecording() : recording.pauseRecording())
            }
            onStop={() => void recording.handleStopAndUpload()}
            onOpen={recording.openOverlay}
          />
        )}
        {autoStop && (
          <AutoStopCard
            reason={autoStop.reason}
            fireAt={autoStop.fireAt}
            onKeep={recording.cancelAutoStop}
            onStopNow={() => {
              recording.cancelAutoStop();
              void recording.handleStopAndUpload();
            }}
          />
        )}
        {uploads.map((upload) => (
          <UploadCard key={upload.id} upload={upload} />
        ))}
      </div>
    </FloatingDockItem>
  );
}
