// The bindings offered for the assistant's three shortcut slots, in display order, and the
// identity of a binding. Key codes are macOS virtual key codes.
import type { HotkeyBinding } from "./activity-api";

const SPACE = 49;
const CAPS_LOCK = 57;
const LEFT_OPTION = 58;
const RIGHT_OPTION = 61;
const FN = 63;

const COMMAND_SPACE: HotkeyBinding = {
  kind: "chord",
  keyCode: SPACE,
  mods: ["command"],
  label: "⌘ Space",
};
const DOUBLE_LEFT_OPTION: HotkeyBinding = {
  kind: "double-tap",
  keyCode: LEFT_OPTION,
  mods: [],
  label: "Double-tap Left Option",
};
const DOUBLE_RIGHT_OPTION: HotkeyBinding = {
  kind: "double-tap",
  keyCode: RIGHT_OPTION,
  mods: [],
  label: "Double-tap Right Option",
};
const HOLD_FN: HotkeyBinding = { kind: "hold", keyCode: FN, mods: [], label: "Hold Fn" };

export const HUD_HOTKEY_PRESETS: readonly HotkeyBinding[] = [
  COMMAND_SPACE,
  DOUBLE_LEFT_OPTION,
  DOUBLE_RIGHT_OPTION,
  { kind: "chord", keyCode: SPACE, mods: ["option"], label: "⌥ Space" },
];

export const DICTATION_HOTKEY_PRESETS: readonly HotkeyBinding[] = [
  HOLD_FN,
  { kind: "hold", keyCode: CAPS_LOCK, mods: [], label: "Hold Caps Lock" },
];

export const FIELD_HOTKEY_PRESETS: readonly HotkeyBinding[] = [
  DOUBLE_LEFT_OPTION,
  DOUBLE_RIGHT_OPTION,
];

/** The native registry's defaults: the first preset of each table. */
export const DEFAULT_HUD_HOTKEYS: readonly HotkeyBinding[] = [COMMAND_SPACE];
export const DEFAULT_DICTATION_HOTKEYS: readonly HotkeyBinding[] = [HOLD_FN];
export const DEFAULT_FIELD_HOTKEYS: readonly HotkeyBinding[] = [DOUBLE_LEFT_OPTION];

/** "kind:keyCode:mods", the mods sorted and joined with "+"; the label takes no part. */
export function bindingKey({ kind, keyCode, mods }: HotkeyBinding): string {
  return `${kind}:${keyCode}:${[...mods].sort().join("+")}`;
}

export function sameBinding(
  value: HotkeyBinding | null | undefined,
  other: HotkeyBinding,
): boolean {
  return value != null && bindingKey(value) === bindingKey(other);
}
