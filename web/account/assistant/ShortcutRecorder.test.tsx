import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { removeFakeBridge } from "../../platform/native/testing";
import type { HotkeyBinding } from "./activity-api";
import { installActivityDouble, type ActivityDouble } from "./activity-test-support";
import { HUD_HOTKEY_PRESETS } from "./hotkey-presets";
import { HOTKEY_CAPTURED_EVENT, ShortcutRecorder } from "./ShortcutRecorder";

const CAPTURED: HotkeyBinding = { kind: "chord", keyCode: 40, mods: ["control"], label: "⌃ K" };
let native: ActivityDouble;

beforeEach(() => {
  vi.useFakeTimers();
  native = installActivityDouble();
});
afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
});

const recorded = () =>
  native.argsOf("activity_hotkey_record").map((args) => (args as { slot: string }).slot);
const button = (name: string | RegExp) => screen.getByRole("button", { name });
const settle = () => act(async () => undefined);

async function renderRecorder(props: Partial<Parameters<typeof ShortcutRecorder>[0]> = {}) {
  const onChange = vi.fn<(binding: HotkeyBinding) => unknown>();
  const view = render(
    <ShortcutRecorder
      title="Open Brimwatch"
      hint="⌘ Space opens Brimwatch from any app."
      slot="hud"
      value={HUD_HOTKEY_PRESETS[0]}
      presets={HUD_HOTKEY_PRESETS}
      running
      onChange={onChange}
      {...props}
    />,
  );
  await settle();
  expect(native.bridge.listenerCount(HOTKEY_CAPTURED_EVENT)).toBe(1);
  return { onChange, ...view };
}

async function startListening() {
  fireEvent.click(button("Custom shortcut"));
  await settle();
  expect(button("Listening… press a shortcut")).toBeEnabled();
}

const capture = (payload: unknown) =>
  act(async () => native.bridge.emit(HOTKEY_CAPTURED_EVENT, payload));

describe("ShortcutRecorder", () => {
  it("stops listening after 8 s without a capture and sends off", async () => {
    await renderRecorder();
    await startListening();
    expect(
      screen.getByText("Chord, double-tap a modifier, or hold Fn / Caps Lock. Esc cancels."),
    ).toBeInTheDocument();
    await act(async () => vi.advanceTimersByTime(7_999));
    expect(recorded()).toEqual(["hud"]);
    await act(async () => vi.advanceTimersByTime(1));
    expect(recorded()).toEqual(["hud", "off"]);
    expect(button("Custom shortcut")).toBeInTheDocument();
  });

  it("applies a captured shortcut, every button disabled until onChange settles", async () => {
    const { onChange } = await renderRecorder();
    let finish: () => void = () => undefined;
    onChange.mockImplementation(() => new Promise<void>((resolve) => (finish = resolve)));
    await startListening();
    await capture(CAPTURED);
    expect(onChange).toHaveBeenCalledWith(CAPTURED);
    expect(screen.getAllByRole("button").every((element) => element.hasAttribute("disabled"))).toBe(
      true,
    );
    await act(async () => finish());
    expect(button("Custom shortcut")).toBeEnabled();
    expect(recorded()).toEqual(["hud"]);
  });

  it("ends listening on a capture without a numeric keyCode, and takes no later capture", async () => {
    const { onChange } = await renderRecorder();
    await startListening();
    await capture({ kind: "chord", keyCode: "40" });
    expect(button("Custom shortcut")).toBeInTheDocument();
    await capture(CAPTURED);
    expect(onChange).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTime(10_000));
    expect(recorded()).toEqual(["hud"]);
  });

  it("sends off when it is unmounted while listening, and only then", async () => {
    const first = await renderRecorder();
    first.unmount();
    expect(recorded()).toEqual([]);
    const second = await renderRecorder();
    await startListening();
    second.unmount();
    await settle();
    expect(recorded()).toEqual(["hud", "off"]);
    expect(native.bridge.listenerCount(HOTKEY_CAPTURED_EVENT)).toBe(0);
  });

  it("stops listening before it applies a picked preset", async () => {
    const { onChange } = await renderRecorder();
    let sentBeforeChange: string[] = [];
    onChange.mockImplementation(() => (sentBeforeChange = recorded()));
    await startListening();
    fireEvent.click(button("⌥ Space"));
    await settle();
    expect(onChange).toHaveBeenCalledWith(HUD_HOTKEY_PRESETS[3]);
    expect(sentBeforeChange).toEqual(["hud", "off"]);
    await capture(CAPTURED);
    expect(onChange).toHaveBeenCalledTimes(1);
  });

  it("drops back to idle without a word when recording is refused", async () => {
    native.fail("activity_hotkey_record", "hotkeys are macOS-only", ({ slot }) => slot !== "off");
    const { onChange, container } = await renderRecorder();
    const before = container.textContent;
    fireEvent.click(button("Custom shortcut"));
    await settle();
    expect(container.textContent).toBe(before);
    await capture(CAPTURED);
    expect(onChange).not.toHaveBeenCalled();
  });

  it.each([
    [
      "a preset value marks its preset",
      HUD_HOTKEY_PRESETS[1],
      "Double-tap Left Option",
      "Custom shortcut",
    ],
    [
      "the same binding under other labels and mod order marks the preset",
      { kind: "chord", keyCode: 49, mods: ["option"], label: "Option Space" } as HotkeyBinding,
      "⌥ Space",
      "Custom shortcut",
    ],
    ["a custom value marks the custom button with its label", CAPTURED, "⌃ K", "⌃ K"],
  ])("%s", async (_, value, chosen, custom) => {
    await renderRecorder({ value });
    const pressed = screen.getAllByRole("button", { pressed: true });
    expect(pressed.map((element) => element.textContent)).toEqual([chosen]);
    expect(button(custom)).toBeInTheDocument();
  });

  it("notes inactive shortcuts, disables its buttons and keeps clicks to itself", async () => {
    const outer = vi.fn();
    render(
      <div onClick={outer}>
        <ShortcutRecorder
          title="Dictation shortcut"
          hint="Pick one."
          slot="dictation"
          value={null}
          presets={HUD_HOTKEY_PRESETS}
          running={false}
          disabled
          onChange={vi.fn()}
        />
      </div>,
    );
    expect(
      screen.getByText("Shortcuts inactive until Accessibility is granted."),
    ).toBeInTheDocument();
    expect(screen.getAllByRole("button").every((element) => element.hasAttribute("disabled"))).toBe(
      true,
    );
    fireEvent.click(screen.getByText("Dictation shortcut"));
    expect(outer).not.toHaveBeenCalled();
    expect(recorded()).toEqual([]);
  });
});
