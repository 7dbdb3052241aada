// The countdown before a take stops by itself, shown in the window when no desktop toast can be:
// why, how many seconds are left, a bar that empties with the clock, and keep or stop now.
import { X } from "lucide-react";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import type { AutoStopReason } from "../overlay-launchers";
import { enterStyle, useEnterTransition } from "./use-enter-transition";

export interface AutoStopCardProps {
  reason: AutoStopReason;
  /** When the take stops, in milliseconds since 1970. */
  fireAt: number;
  onKeep: () => void;
  onStopNow: () => void;
}

const REASON_CAPTIONS: Partial<Record<AutoStopReason, string>> = {
  "silence": "No audio detected",
  "mic-released": "Microphone released",
};

interface Countdown {
  fraction: number;
  seconds: number;
}

function countdownAt(fireAt: number, total: number): Countdown {
  const remaining = Math.max(0, fireAt - Date.now());
  return { fraction: remaining / total, seconds: Math.ceil(remaining / 1000) };
}

export function AutoStopCard({ reason, fireAt, onKeep, onStopNow }: AutoStopCardProps) {
  const { t } = useTranslation();
  const entered = useEnterTransition();
  const [total] = useState(() => Math.max(1, fireAt - Date.now()));
  const [countdown, setCountdown] = useState<Countdown>(() => ({
    fraction: 1,
    seconds: Math.ceil(Math.max(0, fireAt - Date.now()) / 1000),
  }));

  useEffect(() => {
    let frame = requestAnimationFrame(function tick() {
      const next = countdownAt(fireAt, total);
      setCountdown(next);
      if (next.fraction > 0) frame = requestAnimationFrame(tick);
    });
    return () => cancelAnimationFrame(frame);
  }, [fireAt, total]);

  return (
    <div
      role="alert"
      className="relative w-[min(420px,calc(100vw-32px))] min-w-[320px] overflow-hidden rounded-2xl bg-neutral-900 p-4 text-white shadow-lg"
      style={enterStyle(entered, { rise: 8, ms: 220 })}
    >
      <button
        type="button"
        aria-label={t("Dismiss auto-stop")}
        title={t("Keep recording")}
        className="absolute top-2 right-2 rounded-full p-1 text-white/60 hover:bg-white/10 hover:text-white"
        onClick={onKeep}
      >
        <X size={16} aria-hidden="true" />
      </button>
      <p className="pr-6 text-sm font-semibold">{t(REASON_CAPTIONS[reason] ?? "Meeting ended")}</p>
      <p className="mt-0.5 text-sm text-white/70">
        {t("Stopping recording in {{seconds}}s", { seconds: countdown.seconds })}
      </p>
      <div className="mt-3 flex justify-end gap-2">
        <button
          type="button"
          className="rounded-full bg-white/10 px-3 py-1.5 text-sm font-medium hover:bg-white/20"
          onClick={onKeep}
        >
          {t("Keep recording")}
        </button>
        <button
          type="button"
          className="rounded-full bg-red-500 px-3 py-1.5 text-sm font-medium text-white hover:bg-red-600"
          onClick={onStopNow}
        >
          {t("Stop now")}
        </button>
      </div>
      <div
        data-testid="auto-stop-bar"
        className="absolute bottom-0 left-0 h-[3px] bg-red-500"
        style={{
          width: `${(countdown.fraction * 100).toFixed(2)}%`,
          transition: "width 100ms linear",
        }}
      />
    </div>
  );
}
