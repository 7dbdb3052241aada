import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deleteChat } from "../../notes/chat/chat-history";
import { streamChat, type ChatStreamHandlers } from "../../notes/chat/stream-chat";
import { memoryApi, type DraftAnswer } from "../../notes/memory/memory-api";
import {
  installFakeBridge,
  removeFakeBridge,
  type FakeBridge,
} from "../../platform/native/testing";
import { ASSISTANT_DEBUG_KEY } from "./assistant-debug";
import {
  answerFromMemory,
  buildChatFallbackPrompt,
  classifyDraftText,
  cleanDraftText,
  generateDraft,
  looksLikeRefusal,
  NO_CONTEXT_QUESTION,
  pickRelevantNotes,
  toDraftResult,
  unescapeLiteralNewlines,
  writeDraft,
} from "./drafting";
import type { FusedContext } from "./screen-context";
import { fusedContext } from "./activity-test-support";

vi.mock("../../notes/memory/memory-api", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../../notes/memory/memory-api")>();
  return { ...actual, memoryApi: { ...actual.memoryApi, draft: vi.fn(), query: vi.fn() } };
});
vi.mock("../../notes/chat/stream-chat", () => ({ streamChat: vi.fn() }));
vi.mock("../../notes/chat/chat-history", () => ({ deleteChat: vi.fn() }));

const draft = vi.mocked(memoryApi.draft);
const query = vi.mocked(memoryApi.query);
const chat = vi.mocked(streamChat);
const removeChat = vi.mocked(deleteChat);

const context = fusedContext;

const mailContext = () =>
  context({ app: "Mail", windowTitle: "Lunch with Dorla", thread: "Dorla: lunch friday?" });

/** A chat stream that opens chat `chatId`, sends `deltas` and ends with `error` or done. */
function chatReplies(chatId: string | null, deltas: string[], error?: string) {
  chat.mockImplementation(async (_request, handlers: ChatStreamHandlers) => {
    if (chatId) handlers.onMeta?.({ chatId, messageId: "m1" });
    for (const delta of deltas) handlers.onDelta?.(delta);
    if (error) {
      handlers.onError?.(new Error(error));
      return "error";
    }
    return "done";
  });
}

let bridge: FakeBridge;
let logs: string[];

beforeEach(() => {
  vi.resetAllMocks();
  removeChat.mockResolvedValue(true);
  query.mockResolvedValue({ memories: [] });
  bridge = installFakeBridge();
  logs = [];
  vi.spyOn(console, "log").mockImplementation((...parts: unknown[]) => {
    logs.push(parts.map(String).join(" "));
  });
});
afterEach(() => {
  removeFakeBridge();
  localStorage.clear();
  vi.restoreAllMocks();
});

const emitted = (event: string) =>
  bridge
    .argsOf("plugin:event|emit")
    .filter((args) => (args as { event: string }).event === event)
    .map((args) => (args as { payload: unknown }).payload);

describe("cleanDraftText", () => {
  it.each([
    ["not a text", 42, ""],
    ["a code fence with a language", "```text\nSee you at 5\n```", "See you at 5"],
    ["curly and straight quotes", '“"Sounds good"”', "Sounds good"],
    ["a leading label", "Here's a reply: Sure, Friday works.", "Sure, Friday works."],
    ["a suggested-reply label", "here is the suggested reply — Yes!", "Yes!"],
    ["a draft label", "Draft - On my way", "On my way"],
    [
      "citations anywhere",
      "Friday works. Source: note Team sync. See you Source: note 12 then.",
      "Friday works. See you",
    ],
    ["all of it at once", '```\n"Reply: Deal. Source: note x."\n```', "Deal."],
    ["escaped line breaks", "Hi Ana,\\n\\nSee you.", "Hi Ana,\n\nSee you."],
  ])("%s", (_, text, cleaned) => {
    expect(cleanDraftText(text)).toBe(cleaned);
  });
});

describe("unescapeLiteralNewlines", () => {
  it.each([
    ["a\\r\\nb\\nc\\td", "a\nb\nc\td"],
    ["real\nbreak and \\n kept", "real\nbreak and \\n kept"],
    ["only a \\t tab", "only a \\t tab"],
    ["plain", "plain"],
  ])("%j gives %j", (text, result) => {
    expect(unescapeLiteralNewlines(text)).toBe(result);
  });

  it("gives the empty text for a value that is not text", () => {
    expect(unescapeLiteralNewlines(null)).toBe("");
  });
});

describe("classifyDraftText", () => {
  it.each([
    ["a plain draft", "See you at 5", "reply", false, "See you at 5", "insert"],
    ["a question back", "CLARIFY:  Which Friday?", "reply", false, "Which Friday?", "hud"],
    ["a lower-case prefix", "clarify: Who?", "edit", false, "Who?", "hud"],
    ["a question back on an answer", "CLARIFY: Which?", "answer", false, "CLARIFY: Which?", "hud"],
    ["a flagged clarification", "Who is it for?", "reply", true, "Who is it for?", "hud"],
    ["a bare prefix", "CLARIFY:", "reply", false, "CLARIFY:", "insert"],
    ["a refusal", "I don't have enough to go on.", "reply", false, null, "hud"],
    ["an answer", "It is at noon.", "answer", false, "It is at noon.", "hud"],
    ["nothing for an answer", "  ", "answer", false, "", "hud"],
    ["nothing for a draft", "```\n```", "reply", false, "", "insert"],
  ])("%s", (_, text, task, clarify, shown, surface) => {
    const result = classifyDraftText(text, task, clarify);
    expect(result.text).toBe(shown ?? text);
    expect(result.trim()).toBe(shown ?? text);
    expect(result.surface).toBe(surface);
  });
});

describe("looksLikeRefusal", () => {
  it.each([
    ["There is not enough context here.", true],
    ["NOT ENOUGH INFORMATION", true],
    ["I cannot write without the recipient.", true],
    ["I'd be guessing.", true],
    ["I would be guessing", true],
    ["Who should this go for?", true],
    ["Who is this for?", true],
    ["Enough for today, see you.", false],
    ["I can help with that.", false],
  ])("%j: %s", (text, refusal) => {
    expect(looksLikeRefusal(text)).toBe(refusal);
  });
});

describe("toDraftResult", () => {
  it.each([
    ["  hi ", "hi", "insert"],
    [{ text: "hey", surface: "hud" }, "hey", "hud"],
    [{ text: 3, surface: "hud" }, "", "hud"],
    [{ text: "x", surface: "elsewhere" }, "x", "insert"],
    [null, "", "insert"],
  ])("%j", (value, text, surface) => {
    expect(toDraftResult(value)).toMatchObject({ text, surface });
  });
});

describe("pickRelevantNotes", () => {
  const memory = (searchable_text: string, protection_mode: string | null = null) => ({
    id: searchable_text,
    searchable_text,
    protection_mode,
  });

  it("keeps unprotected notes sharing a term, in order, at most 4", () => {
    const memories = [
      memory("Budget review moved to Friday", "protected"),
      memory("The budget is 40k"),
      memory("Dorla likes sushi"),
      memory("   "),
      memory("Unrelated gardening tips"),
      memory("Budget owner is Sam"),
      memory("Q3 budget approved"),
      memory("Budget cut in May"),
    ];
    const picked = pickRelevantNotes(memories, "We need the budget numbers", "Dorla");
    expect(picked.map((note) => note.searchable_text)).toEqual([
      "The budget is 40k",
      "Dorla likes sushi",
      "Budget owner is Sam",
      "Q3 budget approved",
    ]);
  });

  it("matches short title words only as whole words, and nothing without terms", () => {
    const memories = [memory("Notes on the Q3 plan"), memory("q3x is no match")];
    expect(pickRelevantNotes(memories, "", "Q3")).toEqual([memories[0]]);
    expect(pickRelevantNotes(memories, "the and", "Mail — Inbox")).toEqual([]);
  });
});

describe("buildChatFallbackPrompt", () => {
  it("names 'this chat' and says what is missing when nothing is known (write form)", () => {
    const prompt = buildChatFallbackPrompt(context(), "reply", "", [], null);
    const sections = prompt.split("\n\n");
    expect(sections).toHaveLength(4);
    expect(sections[0]).toMatch(/^ABSOLUTE RULE: You are Brimwatch writing text/);
    expect(sections.slice(1)).toEqual([
      "Write my next reply in this chat. Answer the latest message.",
      "No message text was captured; write a short natural reply for this conversation.",
      "No meeting notes apply. Reply only to the messages.",
    ]);
  });

  it("answers about the place with notes, the last 8 turns of history and the question", () => {
    const history = Array.from({ length: 10 }, (_, index) => ({
      role: index % 2 === 0 ? ("user" as const) : ("assistant" as const),
      content: index === 9 ? "  " : `turn ${index}`,
    }));
    const prompt = buildChatFallbackPrompt(
      mailContext(),
      "continue",
      "Dorla: lunch friday?",
      [{ searchable_text: " Dorla is vegan " }, { searchable_text: "" }],
      " where do we meet? ",
      { task: "answer", history },
    );
    const sections = prompt.split("\n\n");
    expect(sections[0]).toMatch(/^ABSOLUTE RULE: You are Brimwatch, the watchman/);
    expect(sections.slice(1)).toEqual([
      "Answer the user's question about Mail — Lunch with Dorla using on-screen context and memories. Speak to the user; do not write a sendable message.",
      "Conversation: Lunch with Dorla",
      "Recent messages:\nDorla: lunch friday?",
      "Notes that may help:\n- Dorla is vegan",
      "HUD chat so far:\n" +
        ["User: turn 0", "Brimwatch: turn 1", "User: turn 2", "Brimwatch: turn 3"]
          .concat(["User: turn 4", "Brimwatch: turn 5", "User: turn 6", "Brimwatch: turn 7"])
          .concat(["User: turn 8"])
          .slice(1)
          .join("\n"),
      "User question:\nwhere do we meet?",
    ]);
  });

  it("rewrites a selection and shows the full draft beside it", () => {
    const prompt = buildChatFallbackPrompt(mailContext(), "continue", "", [], "shorter", {
      selectedText: "see you",
      fieldText: "ok see you",
    });
    expect(prompt).toContain(
      "Rewrite ONLY the selected excerpt in the compose box in Mail — Lunch with Dorla.",
    );
    expect(prompt).toContain(
      "Selected text to replace:\nsee you\n\nFull compose-box draft:\nok see you",
    );
    expect(prompt).toContain("User instruction — apply this");
  });
});

describe("writeDraft", () => {
  it("asks the no-context question on the bar without a hosted call", async () => {
    const result = await writeDraft(context(), "continue", "write a reply");
    expect(result).toMatchObject({ text: NO_CONTEXT_QUESTION, surface: "hud" });
    const answer = await writeDraft(context(), "continue", "", { task: "answer" });
    expect(answer).toMatchObject({ text: "", surface: "hud" });
    expect(draft).not.toHaveBeenCalled();
    expect(chat).not.toHaveBeenCalled();
  });

  it("drafts a typed question without context", async () => {
    draft.mockResolvedValue({ text: "At noon." });
    const result = await writeDraft(context(), "continue", "when is lunch?", { task: "answer" });
    expect(result).toMatchObject({ text: "At noon.", surface: "hud" });
  });

  it("sends the request without empty values and returns the cleaned draft", async () => {
    draft.mockResolvedValue({ text: '"Friday works!"', task: "reply" } as DraftAnswer);
    const result = await writeDraft(mailContext(), "reply", "  ", {
      fieldText: "",
      hasFocusedField: true,
    });
    expect(result).toMatchObject({ text: "Friday works!", surface: "insert" });
    expect(draft).toHaveBeenCalledWith({
      kind: "reply",
      task: "reply",
      app: "Mail",
      windowTitle: "Lunch with Dorla",
      url: null,
      focusedName: null,
      thread: "Dorla: lunch friday?",
      hint: null,
      fieldText: null,
      selectedText: null,
      hasFocusedField: true,
      history: [],
    });
    expect(chat).not.toHaveBeenCalled();
  });

  it("falls back to a temporary chat when the draft fails, and deletes that chat", async () => {
    draft.mockRejectedValue(new Error("memory request failed"));
    query.mockResolvedValue({
      memories: [{ id: "1", searchable_text: "Dorla prefers Fridays", protection_mode: null }],
    });
    chatReplies("chat-9", ["Here's a reply: Friday ", "works!"]);
    const result = await writeDraft(mailContext(), "reply", null, { hasFocusedField: true });
    expect(result).toMatchObject({ text: "Friday works!", surface: "insert" });
    expect(query).toHaveBeenCalledWith("Lunch with Dorla lunch dorla friday", 8);
    const [request] = chat.mock.calls[0];
    expect(Object.keys(request)).toEqual(["message"]);
    expect(request.message).toContain(
      "Optional notes (use only if they help this thread):\n- Dorla prefers Fridays",
    );
    expect(removeChat).toHaveBeenCalledWith("chat-9");
    expect(logs).toContainEqual(
      expect.stringMatching(/^\[Brimwatch\] memory\.draft threw \d+ms memory request failed$/),
    );
  });

  it("falls back when the draft brings no text; a chat error ends empty, the chat still deleted", async () => {
    draft.mockResolvedValue({ text: "  " });
    chatReplies("chat-2", ["half"], "model overloaded");
    const result = await writeDraft(mailContext(), "reply", null, { task: "answer" });
    expect(result).toMatchObject({ text: "", surface: "hud" });
    expect(removeChat).toHaveBeenCalledWith("chat-2");
    expect(logs.some((line) => line.startsWith("[Brimwatch] chat-fallback threw"))).toBe(true);
  });

  it("goes on without notes when the notes query fails, and deletes no chat without an id", async () => {
    draft.mockRejectedValue(new Error("down"));
    query.mockRejectedValue(new Error("down"));
    chatReplies(null, ["CLARIFY: Which Friday?"]);
    const result = await writeDraft(mailContext(), "reply", null, { hasFocusedField: true });
    expect(result).toMatchObject({ text: "Which Friday?", surface: "hud" });
    expect(chat.mock.calls[0][0].message).toContain("No meeting notes apply.");
    expect(removeChat).not.toHaveBeenCalled();
  });

  describe("the service's prompts", () => {
    const answer = { text: "Sure.", promptSystem: "SECRET SYSTEM", promptUser: "Dorla: lunch" };

    it("without the debug switch: logged as lengths, not sent to the windows", async () => {
      draft.mockResolvedValue(answer);
      await writeDraft(mailContext(), "reply", "say yes", { hasFocusedField: true });
      expect(emitted("activity://llm-prompt")).toEqual([]);
      const everything = [...logs, ...emitted("activity://debug-log")].join("\n");
      expect(everything).not.toMatch(/SECRET|Dorla|say yes|Sure\./);
      expect(logs).toContain("[Brimwatch] LLM SYSTEM\n<13 chars>");
      expect(emitted("activity://debug-log")).toContain(
        '[Brimwatch] memory.draft text "<5 chars>"',
      );
    });

    it("with the debug switch: logged and sent as they are", async () => {
      localStorage.setItem(ASSISTANT_DEBUG_KEY, "1");
      draft.mockResolvedValue(answer);
      await writeDraft(mailContext(), "reply", "say yes", { hasFocusedField: true });
      expect(emitted("activity://llm-prompt")).toEqual([
        { task: "reply", system: "SECRET SYSTEM", user: "Dorla: lunch" },
      ]);
      expect(logs).toContain("[Brimwatch] LLM SYSTEM\nSECRET SYSTEM");
      expect(emitted("activity://debug-log")).toContain('[Brimwatch] memory.draft text "Sure."');
    });
  });
});

describe("generateDraft", () => {
  it("gives an empty bar result when anything throws", async () => {
    const broken = { onScreen: null } as unknown as FusedContext;
    await expect(generateDraft(broken, "reply")).resolves.toMatchObject({
      text: "",
      surface: "hud",
    });
  });
});

describe("answerFromMemory", () => {
  it("asks with the present time and answers on the bar, logging a widened scope", async () => {
    localStorage.setItem(ASSISTANT_DEBUG_KEY, "1");
    query.mockResolvedValue({
      answer: " You met Dorla on Monday. ",
      memories: [],
      abstained: false,
      timeScope: { label: "last week", widened: true },
    });
    const result = await answerFromMemory(" when did I meet Dorla? ");
    expect(result).toMatchObject({ text: "You met Dorla on Monday.", surface: "hud" });
    const [asked, limit, time] = query.mock.calls[0];
    expect([asked, limit]).toEqual(["when did I meet Dorla?", 12]);
    expect(time?.now).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(emitted("activity://debug-log")).toEqual([
      '[Brimwatch] recall query "when did I meet Dorla?" -> answer=26chars memories=0 abstained=false scope=last week(widened)',
    ]);
  });

  it("answers empty without a call for a blank question, and on a failure", async () => {
    await expect(answerFromMemory("  ")).resolves.toMatchObject({ text: "", surface: "hud" });
    expect(query).not.toHaveBeenCalled();
    query.mockRejectedValue(new Error("down"));
    await expect(answerFromMemory("what?")).resolves.toMatchObject({ text: "", surface: "hud" });
  });
});
