import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../platform/native/testing";
import BrimwatchHud from "./BrimwatchHud";
import { footerLine, headerFromContext } from "./brimwatch-text";
import VoiceGlow from "./VoiceGlow";

describe("footerLine", () => {
  const none = { liveText: null, generating: false, error: null, chat: [] };
  const answer = { role: "brimwatch" as const, text: "Done.", kind: "answer" as const };
  const clarify = { role: "brimwatch" as const, text: "Which one?", kind: "clarify" as const };

  it.each([
    [{ ...none, liveText: "buy" }, "release Fn to keep writing", false],
    [{ ...none, liveText: "  ", generating: true, error: "x" }, "hold Fn and speak", false],
    [{ ...none, generating: true, error: "x" }, "brimwatch is thinking…", false],
    [{ ...none, error: "The draft failed.", chat: [clarify] }, "The draft failed.", true],
    [{ ...none, chat: [answer, clarify] }, "need a bit more before writing", false],
    [{ ...none, chat: [clarify, answer] }, "keep asking, or tell it what to write", false],
    [none, "ask a question, or tell it what to write", false],
  ])("%j reads %j", (state, text, isError) => {
    expect(footerLine(state)).toEqual({ text, isError });
  });
});

describe("headerFromContext", () => {
  it.each([
    [undefined, null],
    [{}, null],
    [{ app: "", windowTitle: "" }, null],
    [{ app: "Mail" }, "Mail"],
    [{ windowTitle: "Inbox" }, "Inbox"],
    [{ app: "Mail", windowTitle: "Inbox" }, "Mail — Inbox"],
    [{ app: 3, windowTitle: "Inbox" }, "Inbox"],
  ])("%j gives %j", (onScreen, header) => {
    expect(headerFromContext(onScreen)).toBe(header);
  });
});

function barHost(): FakeBridge {
  const fine = () => null;
  return installFakeBridge({ label: "brimwatch" })
    .handle("activity_overlay_set_height", fine)
    .handle("activity_overlay_dismiss", fine)
    .handle("activity_overlay_focus", fine)
    .handle("activity_trigger_tick", fine);
}

async function mount(): Promise<void> {
  render(<BrimwatchHud />);
  await act(() => vi.advanceTimersByTimeAsync(0));
}

async function pass(ms: number): Promise<void> {
  await act(() => vi.advanceTimersByTimeAsync(ms));
}

async function deliver(bridge: FakeBridge, event: string, payload?: unknown): Promise<void> {
  await act(async () => bridge.emit(event, payload));
}

function field(): HTMLInputElement {
  return screen.getByRole("textbox");
}

async function type(text: string): Promise<void> {
  await act(async () => {
    fireEvent.change(field(), { target: { value: text } });
  });
}

async function pressEnter(): Promise<void> {
  await act(async () => {
    fireEvent.keyDown(field(), { key: "Enter" });
  });
}

function userTurns(): string[] {
  return [...document.querySelectorAll(".brimwatch-turn-user")].map((turn) => turn.textContent!);
}

function footer(): HTMLElement {
  return document.querySelector(".brimwatch-footer")!;
}

function heights(bridge: FakeBridge): unknown[] {
  return bridge
    .argsOf("activity_overlay_set_height")
    .map((args) => (args as { height: number }).height);
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
});

describe("BrimwatchHud", () => {
  it("starts as a one-line bar and sizes its window for it", async () => {
    const bridge = barHost();
    await mount();
    expect(document.querySelector(".brimwatch-header")).toHaveTextContent("Brimwatch");
    expect(field()).toHaveAttribute("placeholder", "Ask, or tell Brimwatch what to write…");
    expect(screen.getByRole("button", { name: "Send" })).toBeDisabled();
    expect(footer()).toHaveTextContent("ask a question, or tell it what to write");
    expect(heights(bridge)).toEqual([84]);
    expect(document.activeElement).toBe(field());
  });

  it("sends a request: the turn, the hint event, a tick and the waiting state", async () => {
    const bridge = barHost();
    await mount();
    await type("  Summarise this thread  ");
    await pressEnter();
    expect(bridge.argsOf("activity_trigger_tick")).toHaveLength(1);
    expect(bridge.argsOf("plugin:event|emit")).toEqual([
      { event: "activity://hint", payload: "Summarise this thread" },
    ]);
    expect(userTurns()).toEqual(["Summarise this thread"]);
    expect(field()).toHaveValue("");
    expect(field()).toBeDisabled();
    expect(screen.getByText("…")).toBeInTheDocument();
    expect(footer()).toHaveTextContent("brimwatch is thinking…");
    expect(heights(bridge)).toEqual([84, 360]);
  });

  it("ignores Enter on a blank input or while an answer is being prepared", async () => {
    const bridge = barHost();
    await mount();
    await type("   ");
    await pressEnter();
    await deliver(bridge, "activity://fused", { generating: true });
    await type("Again");
    await pressEnter();
    expect(bridge.argsOf("plugin:event|emit")).toEqual([]);
    expect(bridge.argsOf("activity_trigger_tick")).toEqual([]);
  });

  it("sending the same text twice while the chat ends with it adds one user turn", async () => {
    const bridge = barHost();
    await mount();
    await type("What is due today?");
    await pressEnter();
    await deliver(bridge, "activity://fused", { generating: false, draftError: "Timed out" });
    expect(footer()).toHaveTextContent("Timed out");
    expect(footer()).toHaveClass("brimwatch-footer--error");
    await type("What is due today?");
    await pressEnter();
    expect(userTurns()).toEqual(["What is due today?"]);
    expect(bridge.argsOf("plugin:event|emit")).toHaveLength(2);
    expect(footer()).not.toHaveClass("brimwatch-footer--error");
  });

  it("shows the controller's state: chat, context and clarifications", async () => {
    const bridge = barHost();
    await mount();
    await deliver(bridge, "activity://fused", {
      generating: false,
      draftError: null,
      ctx: { onScreen: { app: "Mail", windowTitle: "Re: launch" } },
      chat: [
        { role: "user", text: "Reply to this" },
        { role: "brimwatch", text: "To whom?\nThere are two senders.", kind: "clarify" },
      ],
    });
    expect(document.querySelector(".brimwatch-header")).toHaveTextContent("Mail — Re: launch");
    expect(document.querySelector(".brimwatch-turn-brimwatch")!.textContent).toBe(
      "To whom?\nThere are two senders.",
    );
    expect(footer()).toHaveTextContent("need a bit more before writing");
    expect(field()).toHaveAttribute("placeholder", "Ask a follow-up…");
    expect(heights(bridge)).toEqual([84, 360]);

    await deliver(bridge, "activity://fused", { generating: true, ctx: { onScreen: {} } });
    expect(document.querySelector(".brimwatch-header")).toHaveTextContent("Mail — Re: launch");
    expect(userTurns()).toEqual(["Reply to this"]);
  });

  it("starts afresh when called up", async () => {
    const bridge = barHost();
    await mount();
    await type("draft");
    await deliver(bridge, "activity://fused", {
      generating: true,
      draftError: "x",
      ctx: { onScreen: { app: "Notes" } },
      chat: [{ role: "user", text: "draft" }],
    });
    await deliver(bridge, "activity://invoke");
    expect(document.querySelector(".brimwatch-header")).toHaveTextContent("Brimwatch");
    expect(screen.queryByTestId("brimwatch-chat")).not.toBeInTheDocument();
    expect(field()).toHaveValue("");
    expect(field()).toBeEnabled();
    expect(footer()).toHaveTextContent("ask a question, or tell it what to write");
    expect(heights(bridge)).toEqual([84, 360, 84, 84]);
  });

  it("writes the assistant's prompts to the console", async () => {
    const bridge = barHost();
    const log = vi.spyOn(console, "log").mockImplementation(() => {});
    await mount();
    await deliver(bridge, "activity://llm-prompt", { system: "Be brief.", user: "Hi" });
    expect(log.mock.calls).toEqual([
      ["[Brimwatch] LLM task", "-"],
      ["[Brimwatch] LLM SYSTEM\nBe brief."],
      ["[Brimwatch] LLM USER\nHi"],
    ]);
  });

  it("logs a command that fails and goes on", async () => {
    const bridge = barHost().handle("activity_overlay_set_height", () => {
      throw "window `brimwatch` not found";
    });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await mount();
    expect(warn).toHaveBeenCalledWith("[Brimwatch] resize failed:", "window `brimwatch` not found");
    await type("ok");
    await pressEnter();
    expect(bridge.argsOf("plugin:event|emit")).toHaveLength(1);
  });

  describe("dictation", () => {
    it("shows the live text and adds the dictated text to the input", async () => {
      const bridge = barHost();
      await mount();
      await type("Remind me to");
      await deliver(bridge, "brimwatch://dictation", { phase: "start", target: "hud" });
      expect(document.querySelector(".brimwatch-header")).toHaveTextContent("Listening");
      expect(screen.getByText("Listening…")).toBeInTheDocument();
      expect(footer()).toHaveTextContent("hold Fn and speak");
      await deliver(bridge, "brimwatch://dictation", {
        phase: "partial",
        text: "buy",
        target: "hud",
      });
      expect(screen.getByText("buy")).toBeInTheDocument();
      expect(footer()).toHaveTextContent("release Fn to keep writing");
      await deliver(bridge, "brimwatch://dictation", { phase: "stop", target: "hud" });
      expect(document.querySelector(".brimwatch-header")).toHaveTextContent("Brimwatch");
      expect(field()).toHaveValue("Remind me to");
      await deliver(bridge, "brimwatch://dictation", {
        phase: "done",
        text: " buy milk ",
        target: "hud",
      });
      expect(field()).toHaveValue("Remind me to buy milk");
      expect(bridge.argsOf("activity_overlay_focus")).toHaveLength(1);
      await pass(300);
      expect(document.activeElement).toBe(field());
      expect(field().selectionStart).toBe("Remind me to buy milk".length);
    });

    it("leaves the input alone for a blank result or a text it already ends with", async () => {
      const bridge = barHost();
      await mount();
      await type("Remind me to buy milk");
      for (const text of ["   ", "buy milk"]) {
        await deliver(bridge, "brimwatch://dictation", { phase: "start", target: "hud" });
        await deliver(bridge, "brimwatch://dictation", { phase: "done", text, target: "hud" });
        expect(field()).toHaveValue("Remind me to buy milk");
      }
      expect(bridge.argsOf("activity_overlay_focus")).toHaveLength(1);
    });

    it("ignores dictation aimed at a text field, and phases without a started dictation", async () => {
      const bridge = barHost();
      await mount();
      await type("keep");
      await deliver(bridge, "brimwatch://dictation", { phase: "start", target: "field" });
      await deliver(bridge, "brimwatch://dictation", {
        phase: "partial",
        text: "x",
        target: "hud",
      });
      await deliver(bridge, "brimwatch://dictation", { phase: "done", text: "x", target: "hud" });
      expect(field()).toHaveValue("keep");
      expect(document.querySelector(".brimwatch-header")).toHaveTextContent("Brimwatch");
    });

    it("shows a failed dictation as the error", async () => {
      const bridge = barHost();
      await mount();
      await deliver(bridge, "brimwatch://dictation", { phase: "start", target: "hud" });
      await deliver(bridge, "brimwatch://dictation", { phase: "error", target: "hud" });
      expect(footer()).toHaveTextContent("Dictation failed.");
      expect(footer()).toHaveClass("brimwatch-footer--error");
      expect(field()).toBeInTheDocument();
    });
  });

  describe("dismissal", () => {
    it("Escape anywhere dismisses the bar", async () => {
      const bridge = barHost();
      await mount();
      await act(async () => {
        fireEvent.keyDown(document.body, { key: "Escape" });
      });
      expect(bridge.argsOf("activity_overlay_dismiss")).toHaveLength(1);
    });

    async function focusThenBlur(): Promise<void> {
      await act(async () => {
        window.dispatchEvent(new FocusEvent("focus"));
        window.dispatchEvent(new FocusEvent("blur"));
      });
    }

    it("losing the focus dismisses the bar 650 ms later unless the focus came back", async () => {
      const bridge = barHost();
      const hasFocus = vi.spyOn(document, "hasFocus").mockReturnValue(false);
      await mount();
      await focusThenBlur();
      await pass(649);
      expect(bridge.argsOf("activity_overlay_dismiss")).toEqual([]);
      await pass(1);
      expect(bridge.argsOf("activity_overlay_dismiss")).toHaveLength(1);

      await focusThenBlur();
      await pass(300);
      hasFocus.mockReturnValue(true);
      await act(async () => window.dispatchEvent(new FocusEvent("focus")));
      await pass(1_000);
      expect(bridge.argsOf("activity_overlay_dismiss")).toHaveLength(1);
    });

    it("a blur just after a dictation was written does not dismiss; a later one does", async () => {
      const bridge = barHost();
      vi.spyOn(document, "hasFocus").mockReturnValue(false);
      await mount();
      await deliver(bridge, "brimwatch://dictation", { phase: "start", target: "hud" });
      await deliver(bridge, "brimwatch://dictation", { phase: "done", text: "hi", target: "hud" });
      await pass(500);
      await focusThenBlur();
      await pass(1_000);
      expect(bridge.argsOf("activity_overlay_dismiss")).toEqual([]);
      await focusThenBlur();
      await pass(1_000);
      expect(bridge.argsOf("activity_overlay_dismiss")).toHaveLength(1);
    });

    it("a blur without having had focus, or within 1200 ms of a desktop switch, never dismisses", async () => {
      const bridge = barHost();
      vi.spyOn(document, "hasFocus").mockReturnValue(false);
      await mount();
      await act(async () => window.dispatchEvent(new FocusEvent("blur")));
      await pass(1_000);

      await deliver(bridge, "activity://space-changed");
      await pass(1_100);
      await focusThenBlur();
      await pass(1_000);
      expect(bridge.argsOf("activity_overlay_dismiss")).toEqual([]);

      // A switch during the wait cancels the pending dismissal.
      await focusThenBlur();
      await pass(300);
      await deliver(bridge, "activity://space-changed");
      await pass(1_000);
      expect(bridge.argsOf("activity_overlay_dismiss")).toEqual([]);
    });

    it("with a chat on screen, while dictating or while the pointer is pressed, a blur never dismisses", async () => {
      const bridge = barHost();
      vi.spyOn(document, "hasFocus").mockReturnValue(false);
      await mount();
      const bar = document.querySelector(".brimwatch-bar")!;
      await act(async () => {
        fireEvent.pointerDown(bar);
      });
      await focusThenBlur();
      await pass(1_000);
      await act(async () => {
        fireEvent.pointerUp(bar);
      });
      await pass(400);

      await deliver(bridge, "brimwatch://dictation", { phase: "start", target: "hud" });
      await focusThenBlur();
      await pass(1_000);
      await deliver(bridge, "brimwatch://dictation", { phase: "done", text: "", target: "hud" });

      await deliver(bridge, "activity://fused", { chat: [{ role: "user", text: "hi" }] });
      await focusThenBlur();
      await pass(1_000);
      expect(bridge.argsOf("activity_overlay_dismiss")).toEqual([]);

      await deliver(bridge, "activity://fused", { chat: [] });
      await focusThenBlur();
      await pass(1_000);
      expect(bridge.argsOf("activity_overlay_dismiss")).toHaveLength(1);
    });
  });
});

describe("VoiceGlow", () => {
  it("draws its three layers and nothing else", () => {
    const { container } = render(<VoiceGlow />);
    const root = container.querySelector(".voiceglow-root")!;
    expect([...root.children].map((layer) => layer.className)).toEqual([
      "voiceglow-layer voiceglow-layer-1",
      "voiceglow-layer voiceglow-layer-2",
      "voiceglow-core",
    ]);
    expect(root).toHaveTextContent("");
  });
});
