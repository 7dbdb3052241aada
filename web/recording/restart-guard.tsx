// The application's restart as the pages ask for it: while a take runs it asks first, then stops
// the take, which stays as a pending recording, and restarts only once the take is safe.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { ConfirmDialog } from "../platform/ui";
import { isTakeRunning, useRecording } from "./RecordingProvider";

/** `requestRelaunch` restarts at once without a take; with one it opens `confirmDialog`. */
export function useGuardedRelaunch(relaunch: () => Promise<void>) {
  const { t } = useTranslation();
  const { phase, handleStopAndUpload } = useRecording();
  const [asking, setAsking] = useState(false);

  const requestRelaunch = () => {
    if (isTakeRunning(phase)) setAsking(true);
    else void relaunch();
  };
  const stopAndRelaunch = async () => {
    setAsking(false);
    // A failed stop shows its error and keeps the take; the restart waits for the user then.
    if (await handleStopAndUpload()) await relaunch();
  };

  const confirmDialog = (
    <ConfirmDialog
      open={asking}
      variant="default"
      title={t("Restart during a recording?")}
      message={t(
        "The recording is stopped and kept under Pending Uploads, to upload after the restart.",
      )}
      confirmLabel={t("Stop and restart")}
      onConfirm={() => void stopAndRelaunch()}
      onCancel={() => setAsking(false)}
    />
  );
  return { requestRelaunch, confirmDialog };
}
