// Pure rules of the chat page: the realtime reconciliation, the thinking mark, the list date and
// the pause before a failed page of chats is read again.
import { describe, expect, it } from "vitest";
import { formatChatListDate, pagingRetryDelayMs } from "./chat-history";
import { currentAnswer, reconcileInsertedMessage, showsThinking } from "./chat-messages";
import type { ChatMessageRow } from "./chat-records";

const message = (id: string, role: string, content: string, status = "complete") =>
  ({
    id,
    chat_id: "c",
    role,
    content,
    status,
    created_at: "",
    model_id: null,
    provider: null,
    metadata: {},
    usage: {},
  }) as ChatMessageRow;

const ids = (list: ChatMessageRow[]) => list.map((item) => item.id);

describe("a message row arriving by realtime", () => {
  const pendingQuestion = message("temp-user-1", "user", "Hi");
  const answer = message("a1", "assistant", "Hello");
  it.each<[string, ChatMessageRow[], ChatMessageRow, string[]]>([
    [
      "an id already listed",
      [pendingQuestion, answer],
      message("a1", "assistant", "x"),
      ["temp-user-1", "a1"],
    ],
    [
      "the stored copy of a pending question",
      [pendingQuestion],
      message("u1", "user", "Hi"),
      ["temp-user-1"],
    ],
    [
      "a question of another text",
      [pendingQuestion],
      message("u2", "user", "Other"),
      ["temp-user-1", "u2"],
    ],
    [
      "an answer matching a temp answer replaces it in place",
      [message("temp-a", "assistant", "Hello"), pendingQuestion],
      message("a2", "assistant", "Hello"),
      ["a2", "temp-user-1"],
    ],
    [
      "an answer without a match is appended",
      [pendingQuestion],
      message("a3", "assistant", ""),
      ["temp-user-1", "a3"],
    ],
    [
      "a temp message of another role does not match",
      [message("temp-x", "user", "Hello")],
      message("a4", "assistant", "Hello"),
      ["temp-x", "a4"],
    ],
  ])("%s", (_case, list, row, expected) => {
    expect(ids(reconcileInsertedMessage(list, row))).toEqual(expected);
  });
});

describe("the current answer and the thinking mark", () => {
  it.each<[string, ChatMessageRow[], string | undefined, boolean, boolean]>([
    ["not busy", [], undefined, false, false],
    ["busy without an answer", [message("q", "user", "x")], undefined, true, true],
    [
      "busy with a blank streaming answer",
      [message("a", "assistant", " ", "streaming")],
      undefined,
      true,
      true,
    ],
    [
      "busy with text in the active answer",
      [message("a", "assistant", "t", "complete")],
      "a",
      true,
      false,
    ],
  ])("%s", (_case, list, active, busy, thinking) => {
    expect(showsThinking(list, active, busy)).toBe(thinking);
  });

  it("is the first answer that is active or streaming", () => {
    const list = [message("a", "assistant", "x"), message("b", "assistant", "y", "streaming")];
    expect(currentAnswer(list, undefined)?.id).toBe("b");
    expect(currentAnswer(list, "a")?.id).toBe("a");
  });
});

describe("formatChatListDate", () => {
  const now = Date.parse("2026-03-12T12:00:00Z");
  const ago = (hours: number) => new Date(now - hours * 3_600_000).toISOString();
  it.each<[string, string | null, string]>([
    ["nothing", null, ""],
    ["30 hours ago", ago(30), "Yesterday"],
    [
      "6 days ago",
      ago(6 * 24),
      new Date(ago(6 * 24)).toLocaleDateString("en-US", { weekday: "short" }),
    ],
    [
      "7 days ago",
      ago(7 * 24),
      new Date(ago(7 * 24)).toLocaleDateString("en-US", { month: "short", day: "numeric" }),
    ],
    [
      "23 hours ago: still its time of day",
      ago(23),
      new Date(ago(23)).toLocaleTimeString("en-US", { hour: "2-digit", minute: "2-digit" }),
    ],
    [
      "in the future",
      ago(-30),
      new Date(ago(-30)).toLocaleDateString("en-US", { weekday: "short" }),
    ],
  ])("%s", (_case, timestamp, text) => {
    expect(formatChatListDate(timestamp, now, "en-US")).toBe(text);
  });
});

describe("the pause after a failed page", () => {
  it.each([
    [0, 0],
    [1, 2_000],
    [2, 4_000],
    [4, 16_000],
    [5, 30_000],
    [9, 30_000],
  ])("after %i failures waits %i ms", (failures, ms) => {
    expect(pagingRetryDelayMs(failures)).toBe(ms);
  });
});
