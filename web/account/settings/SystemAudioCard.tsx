// The settings card of this device's system-audio capture: the switch (kept in local storage,
// asking for the permission when turned on), the self-test and its result.
import { AudioLines } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { isMacUserAgent } from "../../platform/flags";
import { openExternalUrl } from "../../platform/native/open-external";
import { joinClassNames } from "../../platform/ui/classes";
import {
  getCaptureSystemAudio,
  requestSystemAudioPermission,
  setCaptureSystemAudio,
  type SystemAudioSelfTest,
} from "../../recording/capture-permissions";
import { ToggleSwitch } from "../assistant/ToggleSwitch";
import { HEARD_PEAK, testSystemAudio } from "./settings-commands";

export function SystemAudioCard() {
  const { t } = useTranslation();
  const [capture, setCapture] = useState(getCaptureSystemAudio);
  const [testing, setTesting] = useState(false);
  const [result, setResult] = useState<SystemAudioSelfTest | null>(null);
  const toggle = async () => {
    const next = !capture;
    setCapture(next);
    setCaptureSystemAudio(next);
    if (next) await requestSystemAudioPermission();
  };
  const test = async () => {
    setResult(null);
    setTesting(true);
    try {
      setResult(await testSystemAudio());
    } finally {
      setTesting(false);
    }
  };
  return (
    <div className="flex flex-col gap-2 px-4 py-3">
      <div className="flex items-center gap-3">
        <AudioLines size={18} aria-hidden="true" className="shrink-0 text-foreground-secondary" />
        <div className="flex min-w-0 flex-1 flex-col">
          <span className="text-sm font-medium">{t("Capture System Audio")}</span>
          <span className="text-sm text-foreground-secondary">
            {isMacUserAgent
              ? t(
                  "Also record the other side of calls and any audio playing on your Mac — works even with earphones.",
                )
              : t(
                  "Also record the other side of calls and any audio playing through your speakers or earphones.",
                )}
          </span>
        </div>
        <ToggleSwitch
          label={t("Capture System Audio")}
          checked={capture}
          onChange={() => void toggle()}
        />
      </div>
      {capture && (
        <div className="flex flex-col gap-1 pl-[30px]">
          <button
            type="button"
            disabled={testing}
            className="self-start text-sm font-medium text-accent disabled:opacity-60"
            onClick={() => void test()}
          >
            {testing ? t("Testing… (play some audio)") : t("Test system audio →")}
          </button>
          {result && (
            <>
              <p
                className={joinClassNames(
                  "text-sm",
                  result.peak >= HEARD_PEAK ? "text-success" : "text-foreground-secondary",
                )}
              >
                {result.message}
              </p>
              {result.diagnostics && (
                <p className="font-mono text-xs break-all text-foreground-tertiary select-text">
                  {result.diagnostics}
                </p>
              )}
            </>
          )}
          {isMacUserAgent && result?.frames === 0 && (
            <button
              type="button"
              className="self-start text-sm text-accent"
              onClick={() =>
                void openExternalUrl(
                  "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone",
                )
              }
            >
              {t("Open System Settings → Privacy & Security →")}
            </button>
          )}
        </div>
      )}
    </div>
  );
}
