// The shortcut picker of one assistant slot: its presets and a custom shortcut that the native key
// hook records. Only an armed recorder takes a captured shortcut, so a capture that arrives after a
// stop, a timeout or unmounting is dropped.
import { Check, Keyboard } from "lucide-react";
import { useEffect, useEffectEvent, useRef, useState } from "react";
import type { BridgeEvent } from "../../platform/native";
import { useBridgeEvent } from "../../platform/native/use-bridge-event";
import { joinClassNames } from "../../platform/ui/classes";
import { activityApi, type HotkeyBinding, type HotkeySlot } from "./activity-api";
import { sameBinding } from "./hotkey-presets";

export const HOTKEY_CAPTURED_EVENT = "activity://hotkey-captured";
const LISTEN_TIMEOUT_MS = 8000;

export interface ShortcutRecorderProps {
  title: string;
  hint: string;
  slot: HotkeySlot;
  /** The slot's current binding. */
  value: HotkeyBinding | null | undefined;
  presets: readonly HotkeyBinding[];
  /** Whether the native key hook runs. */
  running: boolean;
  disabled?: boolean;
  /** Reports its own failures; the recorder only waits for it to settle. */
  onChange: (binding: HotkeyBinding) => unknown;
}

function isCapturedBinding(payload: unknown): payload is HotkeyBinding {
  return (
    typeof payload === "object" &&
    payload !== null &&
    typeof (payload as { keyCode?: unknown }).keyCode === "number"
  );
}

const stopRecording = () => activityApi.recordHotkey("off").catch(() => undefined);

function choiceClass(chosen: boolean): string {
  return joinClassNames(
    "flex items-center gap-1.5 rounded-lg border px-3 py-1.5 text-sm transition-colors disabled:opacity-50",
    chosen
      ? "border-accent bg-accent text-[var(--velka-accent-foreground)]"
      : "border-border bg-card text-foreground hover:bg-background-secondary",
  );
}

export function ShortcutRecorder({
  title,
  hint,
  slot,
  value,
  presets,
  running,
  disabled = false,
  onChange,
}: ShortcutRecorderProps) {
  const [listening, setListening] = useState(false);
  const [applying, setApplying] = useState(false);
  const armed = useRef(false);
  const locked = disabled || applying;

  const disarm = () => {
    armed.current = false;
    setListening(false);
  };

  const stopListening = () => {
    disarm();
    void stopRecording();
  };
  const stopOnTimeout = useEffectEvent(stopListening);

  const apply = async (binding: HotkeyBinding) => {
    setApplying(true);
    try {
      await onChange(binding);
    } catch {
      // The supplier of onChange reports its own failure.
    } finally {
      setApplying(false);
    }
  };

  useBridgeEvent<unknown>(HOTKEY_CAPTURED_EVENT, (event: BridgeEvent<unknown>) => {
    if (!armed.current) return;
    disarm();
    if (isCapturedBinding(event.payload)) void apply(event.payload);
  });

  useEffect(() => {
    if (!listening) return;
    const timer = setTimeout(stopOnTimeout, LISTEN_TIMEOUT_MS);
    return () => clearTimeout(timer);
  }, [listening]);

  useEffect(() => {
    const mark = armed;
    return () => {
      if (mark.current) void stopRecording();
    };
  }, []);

  const startListening = () => {
    armed.current = true;
    setListening(true);
    activityApi.recordHotkey(slot).catch(disarm);
  };

  const pickPreset = (preset: HotkeyBinding) => {
    if (locked) return;
    stopListening();
    void apply(preset);
  };

  const onCustom = () => {
    if (listening) stopListening();
    else if (!locked) startListening();
  };

  const custom = value != null && !presets.some((preset) => sameBinding(value, preset));

  return (
    <div className="flex flex-col gap-2" onClick={(event) => event.stopPropagation()}>
      <div>
        <p className="text-sm font-medium">{title}</p>
        <p className="text-xs text-foreground-secondary">{hint}</p>
      </div>
      <div className="flex flex-wrap gap-2">
        {presets.map((preset) => {
          const chosen = !listening && sameBinding(value, preset);
          return (
            <button
              key={preset.label}
              type="button"
              aria-pressed={chosen}
              disabled={locked}
              className={choiceClass(chosen)}
              onClick={() => pickPreset(preset)}
            >
              {chosen && <Check size={14} aria-hidden="true" />}
              {preset.label}
            </button>
          );
        })}
        <button
          type="button"
          aria-pressed={!listening && custom}
          disabled={locked}
          className={choiceClass(!listening && custom)}
          onClick={onCustom}
        >
          {listening ? (
            <>
              <span className="h-2 w-2 animate-pulse rounded-full bg-error" aria-hidden="true" />
              Listening… press a shortcut
            </>
          ) : custom ? (
            <>
              <Check size={14} aria-hidden="true" />
              {value.label}
            </>
          ) : (
            "Custom shortcut"
          )}
        </button>
      </div>
      {listening && (
        <p className="text-xs text-foreground-secondary">
          Chord, double-tap a modifier, or hold Fn / Caps Lock. Esc cancels.
        </p>
      )}
      {!running && (
        <p className="flex items-center gap-1.5 text-xs text-foreground-tertiary">
          <Keyboard size={14} aria-hidden="true" />
          Shortcuts inactive until Accessibility is granted.
        </p>
      )}
    </div>
  );
}
