// The meeting reminder: offers to take notes of a meeting that is about to begin or has just
// been detected, and goes away by itself after its duration.
import { Mic, Video } from "lucide-react";
import { useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { emit, findWindow, invokePlugin } from "../platform/native";
import { meetingStartLabel, type MeetingStartLabel } from "./meeting-start-label";
import {
  MAIN_WINDOW_LABEL,
  QUICK_NOTE_EVENT,
  type QuickNotePayload,
} from "../platform/windows/overlay-events";
import { ToastActions, ToastButton, ToastCard, ToastLabel, ToastTitle } from "./ToastCard";
import { meetingToastParams } from "./toast-params";
import { useFrameSample } from "./use-frame-sample";
import { useSelfClose } from "./use-self-close";

interface ReminderFrame {
  progress: number;
  label: MeetingStartLabel;
  finished: boolean;
}

/** Shows the main window, restored and focused, so the note it starts is in view. */
async function bringMainWindowForward(): Promise<void> {
  const main = await findWindow(MAIN_WINDOW_LABEL);
  if (!main) return;
  await main.show();
  await main.unminimize().catch(() => {});
  await main.setFocus();
}

export default function MeetingToast() {
  const { t } = useTranslation();
  const [params] = useState(() => meetingToastParams(new URLSearchParams(window.location.search)));
  const [mountedAt] = useState(() => performance.now());
  const acted = useRef(false);
  const close = useSelfClose("[MeetingToast]");

  const frame = useFrameSample<ReminderFrame>(() => {
    const progress = Math.max(0, 1 - (performance.now() - mountedAt) / params.durationMs);
    return {
      progress,
      label: meetingStartLabel(params.start, Date.now()),
      finished: progress === 0,
    };
  }, close);

  const startNoteTaking = async () => {
    if (acted.current) return;
    acted.current = true;
    // The note is what the user asked for: a main window that cannot be brought forward must
    // not cost it.
    try {
      await bringMainWindowForward();
    } catch (error) {
      console.warn("[MeetingToast] Failed to bring the main window forward:", error);
    }
    const payload: QuickNotePayload = params.eventId
      ? { eventId: params.eventId, fromMeetingPopup: true }
      : { fromMeetingPopup: true };
    try {
      await emit(QUICK_NOTE_EVENT, payload);
    } catch (error) {
      console.error("[MeetingToast] Failed to emit quick-note:", error);
    }
    await close();
  };

  const joinMeeting = async () => {
    try {
      await invokePlugin("opener", "open_url", { url: params.join });
    } catch (error) {
      console.error("[MeetingToast] Failed to open conference URL:", error);
    }
    await close();
  };

  const title = params.title ?? t("Upcoming meeting");
  const { label } = frame;
  return (
    <ToastCard
      variant="reminder"
      dismissLabel={t("Dismiss")}
      onDismiss={() => void close()}
      progress={frame.progress}
    >
      <ToastLabel>
        {label.key === "Starts in {{minutes}} min"
          ? t(label.key, { minutes: label.minutes })
          : t(label.key)}
      </ToastLabel>
      <ToastTitle lines={2} tooltip={title}>
        {title}
      </ToastTitle>
      <ToastActions>
        <ToastButton primary icon={Mic} onClick={() => void startNoteTaking()}>
          {t("Start note-taking")}
        </ToastButton>
        {params.join && (
          <ToastButton icon={Video} onClick={() => void joinMeeting()}>
            {t("Join meeting")}
          </ToastButton>
        )}
      </ToastActions>
    </ToastCard>
  );
}
