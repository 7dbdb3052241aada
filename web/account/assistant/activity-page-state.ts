// What the activity page shows when the native answers are missing, and its toast texts.
import { failureMessage } from "../../notes/memory/memory-api";
import type { ActivityFlags, HotkeySlot, HotkeyStatus, MemoryCandidate } from "./activity-api";
import {
  DEFAULT_DICTATION_HOTKEYS,
  DEFAULT_FIELD_HOTKEYS,
  DEFAULT_HUD_HOTKEYS,
} from "./hotkey-presets";

/** The switches as shown, before the first successful load as well. */
export function shownFlags(flags: ActivityFlags | null): ActivityFlags {
  return {
    brimwatchEnabled: flags?.brimwatchEnabled ?? true,
    enabled: flags?.enabled ?? false,
    captureText: flags?.captureText ?? false,
    dictationEnabled: flags?.dictationEnabled ?? true,
    axAuthorized: flags?.axAuthorized ?? false,
  };
}

const DEFAULT_HOTKEYS = {
  hud: DEFAULT_HUD_HOTKEYS,
  dictation: DEFAULT_DICTATION_HOTKEYS,
  field: DEFAULT_FIELD_HOTKEYS,
};

/** A slot's bindings; a missing or empty list gives the slot's default. */
export function slotBindings(hotkeys: HotkeyStatus | null, slot: HotkeySlot) {
  const list = hotkeys?.[slot];
  return list && list.length > 0 ? list : DEFAULT_HOTKEYS[slot];
}

/** The three lists to send when `slot` takes `binding`. */
export function hotkeysWith(
  hotkeys: HotkeyStatus | null,
  slot: HotkeySlot,
  binding: (typeof DEFAULT_HUD_HOTKEYS)[number],
) {
  const list = (name: HotkeySlot) => (name === slot ? [binding] : slotBindings(hotkeys, name));
  return { hud: list("hud"), dictation: list("dictation"), field: list("field") };
}

/** Suggestions still to decide, and those copied into the memory. "approved" rows are listed
 *  with the suggestions: their copy was started and never confirmed, so Add may be tried again. */
export function splitCandidates(candidates: readonly MemoryCandidate[]) {
  return {
    suggested: candidates.filter(({ status }) => status === "pending" || status === "approved"),
    added: candidates.filter(({ status }) => status === "synced"),
  };
}

export function foundText(count: number): string {
  if (count === 0) return "No new durable memories found yet";
  return `Found ${count} new memory suggestion${count > 1 ? "s" : ""}`;
}

/** An error object's message, else the action's fixed text (commands reject with plain text). */
export const toastText = (error: unknown, fixed: string) => failureMessage(error) ?? fixed;
