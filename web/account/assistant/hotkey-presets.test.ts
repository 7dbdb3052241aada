import { describe, expect, it } from "vitest";
import type { HotkeyBinding } from "./activity-api";
import { bindingKey, HUD_HOTKEY_PRESETS, sameBinding } from "./hotkey-presets";

const chord = (mods: string[], label: string): HotkeyBinding => ({
  kind: "chord",
  keyCode: 49,
  mods,
  label,
});

describe("bindingKey", () => {
  it.each([
    [HUD_HOTKEY_PRESETS[0], "chord:49:command"],
    [HUD_HOTKEY_PRESETS[1], "double-tap:58:"],
    [chord(["option", "command"], "A"), "chord:49:command+option"],
    [chord(["command", "option"], "B"), "chord:49:command+option"],
  ])("%o is %s", (binding, key) => {
    expect(bindingKey(binding)).toBe(key);
  });
});

describe("sameBinding", () => {
  it("ignores labels and the order of the mods, and needs a first binding", () => {
    expect(sameBinding(chord(["option", "command"], "A"), chord(["command", "option"], "B"))).toBe(
      true,
    );
    expect(sameBinding(chord(["option"], "⌥ Space"), HUD_HOTKEY_PRESETS[0])).toBe(false);
    expect(sameBinding(null, HUD_HOTKEY_PRESETS[0])).toBe(false);
    expect(sameBinding(undefined, HUD_HOTKEY_PRESETS[0])).toBe(false);
  });
});
