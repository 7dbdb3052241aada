// The notes list's card that offers automatic recording once the user has started meetings by
// hand from meeting toasts a few times. Accepting writes the auto-record and immediate-stop
// switches; accepting, dismissing, or finding auto-record already on hides it for good.
import { Sparkles, X } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { useAuth } from "../../platform/auth/AuthProvider";
import { useToast } from "../../platform/providers/ToastProvider";
import { serviceClient } from "../../platform/service/client";
import { buttonClass } from "../../platform/ui/classes";
import {
  AUTO_START_NUDGE_CHANGED_EVENT,
  markAutoStartNudgeHandled,
  shouldOfferAutoStartNudge,
} from "./auto-start-nudge-store";
import { clearMeetingPreferenceCache } from "./meeting-preferences";

async function autoRecordIsOn(userId: string): Promise<boolean> {
  try {
    const { data } = await serviceClient
      .from("user_settings")
      .select("auto_record_on_meeting_start")
      .eq("user_id", userId)
      .maybeSingle<{ auto_record_on_meeting_start: unknown }>();
    return data?.auto_record_on_meeting_start === true;
  } catch {
    return false;
  }
}

async function enableAutoRecord(userId: string): Promise<void> {
  const { error } = await serviceClient.from("user_settings").upsert(
    {
      user_id: userId,
      auto_record_on_meeting_start: true,
      auto_stop_immediately_on_meeting_end: true,
      updated_at: new Date().toISOString(),
    },
    { onConflict: "user_id" },
  );
  if (error) throw error;
}

export function AutoStartNudge() {
  const { t } = useTranslation();
  const toast = useToast();
  const { user } = useAuth();
  const userId = user?.id ?? null;
  const [visible, setVisible] = useState(false);
  const [busy, setBusy] = useState(false);
  const enabling = useRef(false);

  const check = useCallback(async () => {
    if (!userId || !shouldOfferAutoStartNudge()) {
      setVisible(false);
      return;
    }
    if (await autoRecordIsOn(userId)) {
      markAutoStartNudgeHandled();
      setVisible(false);
      return;
    }
    setVisible(true);
  }, [userId]);

  useEffect(() => {
    const recheck = () => void check();
    recheck();
    window.addEventListener(AUTO_START_NUDGE_CHANGED_EVENT, recheck);
    return () => window.removeEventListener(AUTO_START_NUDGE_CHANGED_EVENT, recheck);
  }, [check]);

  const enable = async () => {
    if (!userId || enabling.current) return;
    enabling.current = true;
    setBusy(true);
    clearMeetingPreferenceCache();
    try {
      await enableAutoRecord(userId);
      markAutoStartNudgeHandled();
      setVisible(false);
      toast.success(t("Auto-record is on. Velka will start and stop with your meetings."));
    } catch (error) {
      console.error("[AutoStartNudge] enable failed:", error);
      toast.error(t("Couldn't turn on auto-record. Please try again."));
    } finally {
      enabling.current = false;
      setBusy(false);
    }
  };

  const dismiss = () => {
    markAutoStartNudgeHandled();
    setVisible(false);
  };

  if (!visible) return null;
  return (
    <section
      data-testid="auto-start-nudge"
      aria-labelledby="auto-start-nudge-title"
      className="relative flex gap-3 rounded-xl border border-border bg-card p-4"
    >
      <Sparkles size={20} className="mt-0.5 shrink-0 text-foreground" aria-hidden="true" />
      <div className="min-w-0 flex-1 pr-6">
        <h2 id="auto-start-nudge-title" className="text-sm font-semibold">
          {t("Let Velka record meetings for you?")}
        </h2>
        <p className="mt-1 text-sm text-foreground-secondary">
          {t(
            "You've started a few meetings by hand. Turn this on and Velka will start recording the moment it detects a meeting — and stop when the meeting ends.",
          )}
        </p>
        <div className="mt-3 flex flex-wrap gap-2">
          <button
            type="button"
            className={buttonClass({ size: "sm" })}
            disabled={busy}
            onClick={() => void enable()}
          >
            {busy ? t("Turning on…") : t("Turn on auto-record")}
          </button>
          <button
            type="button"
            className={buttonClass({ variant: "ghost", size: "sm" })}
            onClick={dismiss}
          >
            {t("Not now")}
          </button>
        </div>
      </div>
      <button
        type="button"
        aria-label={t("Dismiss")}
        title={t("Dismiss")}
        className="absolute top-2 right-2 rounded p-1 text-foreground-secondary hover:text-foreground"
        onClick={dismiss}
      >
        <X size={16} aria-hidden="true" />
      </button>
    </section>
  );
}
