// The shared note's chat panel over a scripted chat stream: what each question sends, how meta,
// deltas, done, errors and a stream without an end shape the messages, and a reply that goes on
// while the panel is closed.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { i18nInit } from "../../platform/i18n";
import type { ChatStreamHandlers, ChatStreamOutcome, ChatStreamRequest } from "../chat/stream-chat";
import { ChatToggle, SharedNoteChatPanel } from "./SharedNoteChatPanel";
import { useSharedNoteChat } from "./use-shared-note-chat";

interface Exchange {
  request: ChatStreamRequest;
  handlers: ChatStreamHandlers;
  end: (outcome: ChatStreamOutcome) => void;
}

const exchanges: Exchange[] = [];

vi.mock("../chat/stream-chat", () => ({
  streamChat: (request: ChatStreamRequest, handlers: ChatStreamHandlers) =>
    new Promise<ChatStreamOutcome>((end) => exchanges.push({ request, handlers, end })),
}));

function Harness() {
  const chat = useSharedNoteChat("note-1");
  return (
    <>
      <ChatToggle chat={chat} />
      <SharedNoteChatPanel chat={chat} />
    </>
  );
}

beforeAll(() => i18nInit());
beforeEach(() => {
  exchanges.length = 0;
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});
afterEach(() => cleanup());

const input = () =>
  screen.getByRole("textbox", { name: "Ask something..." }) as HTMLTextAreaElement;
const userTexts = () =>
  [...document.querySelectorAll('[data-role="user"]')].map((node) => node.textContent);
const replyTexts = () =>
  [...document.querySelectorAll('[data-role="assistant"]')].map((node) => node.textContent);

function openPanel() {
  render(<Harness />);
  fireEvent.click(screen.getByRole("button", { name: "Ask about this note" }));
}

function ask(text: string, key: { shiftKey?: boolean } = {}) {
  fireEvent.change(input(), { target: { value: text } });
  fireEvent.keyDown(input(), { key: "Enter", ...key });
}

const last = () => exchanges.at(-1)!;
const step = (run: () => void) => act(run);

describe("sending", () => {
  it("sends on Enter alone, with the note as the only context, and nothing for blanks", () => {
    openPanel();
    expect(document.activeElement).toBe(input());
    ask("   ");
    ask("First?", { shiftKey: true });
    expect(exchanges).toHaveLength(0);
    ask("First?");
    expect(exchanges).toHaveLength(1);
    expect(last().request).toMatchObject({ message: "First?", noteIds: ["note-1"] });
    expect(last().request.chatId).toBeUndefined();
    expect(last().request).not.toHaveProperty("modelId");
    expect(input().value).toBe("");
    expect(userTexts()).toEqual(["First?"]);
    // One exchange at a time.
    ask("Again?");
    expect(exchanges).toHaveLength(1);
  });

  it("carries the chat id of the first reply's meta into the second question", async () => {
    openPanel();
    ask("First?");
    step(() => last().handlers.onMeta?.({ chatId: "chat-9", messageId: "m1" }));
    step(() => last().handlers.onDone?.({}));
    await step(() => last().end("done"));
    ask("Second?");
    expect(last().request).toMatchObject({ chatId: "chat-9", message: "Second?" });
  });
});

describe("the reply", () => {
  it("drops text before the meta event and shows the rest", async () => {
    openPanel();
    ask("Why?");
    step(() => last().handlers.onDelta?.("lost "));
    step(() => last().handlers.onMeta?.({ chatId: "c", messageId: "m1" }));
    step(() => last().handlers.onDelta?.("Because "));
    step(() => last().handlers.onDelta?.("**so**."));
    step(() => last().handlers.onDone?.({}));
    expect(replyTexts()).toEqual(["Because so."]);
    expect(document.querySelector('[data-role="assistant"] strong')?.textContent).toBe("so");
  });

  it.each<[string, (exchange: Exchange) => void]>([
    ["an error event", (exchange) => exchange.handlers.onError?.(new Error("refused"))],
    ["a stream that ends without done or error", (exchange) => exchange.end("ended")],
  ])("puts the question back into the empty input after %s before the meta", async (_c, fail) => {
    openPanel();
    ask("Lost question?");
    await step(() => fail(last()));
    await Promise.resolve();
    expect(userTexts()).toEqual([]);
    expect(input().value).toBe("Lost question?");
    expect(console.error).toHaveBeenCalledWith("[shared-note chat]", expect.any(Error));
    // Sending works again.
    ask("Lost question?");
    expect(exchanges).toHaveLength(2);
  });

  it("keeps the question and the partial reply when the stream ends after the reply began", async () => {
    openPanel();
    ask("Partial?");
    step(() => last().handlers.onMeta?.({ chatId: "c", messageId: "m1" }));
    step(() => last().handlers.onDelta?.("Half an"));
    await step(() => last().end("ended"));
    expect(userTexts()).toEqual(["Partial?"]);
    expect(replyTexts()).toEqual(["Half an"]);
    expect(input().value).toBe("");
  });

  it("goes on streaming while the panel is closed", () => {
    openPanel();
    ask("Long answer?");
    step(() => last().handlers.onMeta?.({ chatId: "c", messageId: "m1" }));
    step(() => last().handlers.onDelta?.("Part one, "));
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(screen.queryByRole("textbox")).toBeNull();
    step(() => last().handlers.onDelta?.("part two."));
    step(() => last().handlers.onDone?.({}));
    fireEvent.click(screen.getByRole("button", { name: "Ask about this note" }));
    expect(replyTexts()).toEqual(["Part one, part two."]);
    expect(userTexts()).toEqual(["Long answer?"]);
  });
});
