import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge } from "../native/testing";
import {
  cleanDictationText,
  cleanWithTimeout,
  dismissHud,
  mergeDictationText,
  openApplication,
  pushFusedState,
  setHudHeight,
  triggerTick,
  type DictationPhase,
  type HudState,
} from "./assistant-shared";

describe("cleanDictationText", () => {
  it.each([
    ["", ""],
    ["   ", ""],
    ["So um I think, , uh we should", "So I think we should"],
    ["go to Paris, I mean London", "go to London"],
    ["UMMM well Uhh erm fine", "well fine"],
    ["drum and umbrella", "drum and umbrella"],
    ["yes ,, no", "yes no"],
    ["call Bob. I Mean Alice tomorrow", "call Alice tomorrow"],
    ["really , truly !", "really, truly!"],
  ])("%j gives %j", (text, cleaned) => {
    expect(cleanDictationText(text)).toBe(cleaned);
  });
});

describe("mergeDictationText", () => {
  it.each<[string, DictationPhase, string, string]>([
    ["", "done", "buy milk", "buy milk"],
    ["   ", "done", " buy milk ", "buy milk"],
    ["Remind me to", "done", "buy milk", "Remind me to buy milk"],
    ["Remind me to  ", "done", "buy milk", "Remind me to buy milk"],
    ["Remind me to buy milk", "done", "buy milk", "Remind me to buy milk"],
    ["Remind me to buy milk ", "done", "buy milk", "Remind me to buy milk "],
    ["buy milk", "done", " buy milk", "buy milk"],
    ["Remind me", "done", "   ", "Remind me"],
    ["hello world", "done", "world", "hello world"],
    ["hello", "done", "there", "hello there"],
    ["hello", "stop", "there", "hello"],
    ["hello", "partial", "there", "hello there"],
  ])("%j, %s, %j gives %j", (existing, phase, addition, merged) => {
    expect(mergeDictationText(existing, phase, addition)).toBe(merged);
  });
});

describe("cleanWithTimeout", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const slowServer = (answer: string, ms: number) => () =>
    new Promise<string>((resolve) => setTimeout(() => resolve(answer), ms));

  it("takes the server's trimmed text when it answers in time", async () => {
    const cleaned = cleanWithTimeout("so um yes", slowServer("  So, yes.  ", 7_999));
    await vi.advanceTimersByTimeAsync(7_999);
    await expect(cleaned).resolves.toBe("So, yes.");
  });

  it.each([
    ["answers after 9 s", slowServer("late", 9_000)],
    ["answers white space only", slowServer("   ", 10)],
    ["fails", () => Promise.reject(new Error("down"))],
  ])("keeps the local text when the server %s", async (_, server) => {
    const cleaned = cleanWithTimeout("so um yes", server);
    await vi.advanceTimersByTimeAsync(9_000);
    await expect(cleaned).resolves.toBe("so yes");
  });

  it("asks no server for an empty text or without time", async () => {
    const server = vi.fn(() => Promise.resolve("x"));
    await expect(cleanWithTimeout("", server)).resolves.toBe("");
    await expect(cleanWithTimeout("uh ok", server, 0)).resolves.toBe("ok");
    expect(server).not.toHaveBeenCalled();
  });

  it("hands the server the text as dictated", async () => {
    const server = vi.fn(() => Promise.resolve("Ok."));
    await cleanWithTimeout("uh ok", server);
    expect(server).toHaveBeenCalledWith("uh ok");
  });
});

describe("the bar's commands", () => {
  afterEach(removeFakeBridge);

  const state: HudState = {
    loading: false,
    ctx: null,
    generating: true,
    generateAction: "continue",
    draft: null,
    draftError: null,
    chat: [{ role: "user", text: "hi" }],
  };

  it("call nothing outside the desktop app", async () => {
    const log = vi.spyOn(console, "warn");
    await dismissHud();
    await pushFusedState(state);
    await expect(openApplication("Mail")).resolves.toBe(false);
    expect(log).not.toHaveBeenCalled();
  });

  it("send their commands and the state to every window", async () => {
    const bridge = installFakeBridge()
      .handle("activity_overlay_set_height", () => null)
      .handle("activity_trigger_tick", () => null)
      .handle("activity_open_application", () => true);
    await setHudHeight(360);
    await triggerTick();
    await pushFusedState(state);
    await expect(openApplication("Mail")).resolves.toBe(true);
    expect(bridge.calls).toEqual([
      { cmd: "activity_overlay_set_height", args: { height: 360 } },
      { cmd: "activity_trigger_tick" },
      { cmd: "plugin:event|emit", args: { event: "activity://fused", payload: state } },
      { cmd: "activity_open_application", args: { name: "Mail" } },
    ]);
  });

  it("log a refusal and never fail their caller", async () => {
    installFakeBridge();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    await dismissHud();
    await triggerTick();
    await expect(openApplication("Nope")).resolves.toBe(false);
    expect(warn.mock.calls).toEqual([
      ["[Brimwatch] dismiss failed:", "Unknown command: activity_overlay_dismiss"],
      ["[Brimwatch] openApplication failed", "Unknown command: activity_open_application"],
    ]);
  });
});
