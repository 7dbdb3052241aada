// The auto-stop countdown: the running recording stops when it reaches zero (the main window's
// own timer does that); the user can keep recording or stop at once.
import { Mic, Square } from "lucide-react";
import { useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { emit } from "../platform/native";
import { ownValue } from "../platform/own-value";
import { AUTO_STOP_KEEP_EVENT, AUTO_STOP_STOP_NOW_EVENT } from "../platform/windows/overlay-events";
import {
  ToastActions,
  ToastButton,
  ToastCard,
  ToastLabel,
  ToastNote,
  ToastTitle,
} from "./ToastCard";
import { autoStopToastParams } from "./toast-params";
import { useFrameSample } from "./use-frame-sample";
import { useSelfClose } from "./use-self-close";

const REASON_LABELS: Record<string, string> = {
  "silence": "No audio detected",
  "mic-released": "Microphone released",
};

interface CountdownFrame {
  progress: number;
  seconds: number;
  finished: boolean;
}

export default function AutoStopToast() {
  const { t } = useTranslation();
  const [params] = useState(() =>
    autoStopToastParams(new URLSearchParams(window.location.search), Date.now()),
  );
  const acted = useRef(false);
  const close = useSelfClose("[AutoStopToast]");

  // Counted against the absolute fireAt, so a page that loads late shows the true time left.
  const frame = useFrameSample<CountdownFrame>(() => {
    const remaining = Math.max(0, params.fireAt - Date.now());
    return {
      progress: remaining / params.durationMs,
      seconds: Math.ceil(remaining / 1000),
      finished: remaining === 0,
    };
  }, close);

  const answer = async (event: string, failure: string) => {
    if (acted.current) return;
    acted.current = true;
    try {
      await emit(event);
    } catch (error) {
      console.error(failure, error);
    }
    await close();
  };
  const keep = () => void answer(AUTO_STOP_KEEP_EVENT, "[AutoStopToast] keep failed:");
  const stopNow = () => void answer(AUTO_STOP_STOP_NOW_EVENT, "[AutoStopToast] stop failed:");

  return (
    <ToastCard
      variant="auto-stop"
      role="alert"
      dismissLabel={t("Keep recording")}
      onDismiss={keep}
      progress={frame.progress}
    >
      <ToastLabel>{t(ownValue(REASON_LABELS, params.reason) ?? "Meeting ended")}</ToastLabel>
      <ToastTitle lines={1}>{t("Stopping in {{seconds}}s", { seconds: frame.seconds })}</ToastTitle>
      <ToastNote>{t("Keep going if the call is still on.")}</ToastNote>
      <ToastActions>
        <ToastButton primary icon={Mic} onClick={keep}>
          {t("Keep recording")}
        </ToastButton>
        <ToastButton icon={Square} onClick={stopNow}>
          {t("Stop now")}
        </ToastButton>
      </ToastActions>
    </ToastCard>
  );
}
