import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  installFakeBridge,
  removeFakeBridge,
  type FakeBridge,
} from "../../platform/native/testing";
import type { HudState } from "../../platform/windows/assistant-shared";
import type { FocusedDraft } from "./activity-api";
import { fusedContext } from "./activity-test-support";
import {
  COPIED_TO_CLIPBOARD,
  COULD_NOT_DO,
  COULD_NOT_EDIT,
  spliceSelection,
  startBrimwatchController,
  usableFieldText,
  userFacingError,
} from "./brimwatch-controller";
import { answerFromMemory, draftResult, generateDraft } from "./drafting";
import { routeIntent, type RouteDecision } from "./request-routing";
import { fuseCurrentContext, type FusedContext, type OnScreenContext } from "./screen-context";

vi.mock("./screen-context", async (importOriginal) => ({
  ...(await importOriginal<typeof import("./screen-context")>()),
  fuseCurrentContext: vi.fn(),
}));
vi.mock("./request-routing", async (importOriginal) => ({
  ...(await importOriginal<typeof import("./request-routing")>()),
  routeIntent: vi.fn(),
}));
vi.mock("./drafting", async (importOriginal) => ({
  ...(await importOriginal<typeof import("./drafting")>()),
  generateDraft: vi.fn(),
  answerFromMemory: vi.fn(),
}));

const fuse = vi.mocked(fuseCurrentContext);
const route = vi.mocked(routeIntent);
const draft = vi.mocked(generateDraft);
const recall = vi.mocked(answerFromMemory);

const context = (onScreen: Partial<OnScreenContext> = {}) =>
  fusedContext({ app: "Mail", windowTitle: "Lunch", thread: "Dorla: lunch friday?", ...onScreen });

function decision(fields: Partial<RouteDecision> = {}): RouteDecision {
  return {
    intent: "write",
    confidence: 0.9,
    subintent: null,
    memoryQuery: null,
    appName: null,
    source: "llm",
    ...fields,
  };
}

const emptyFocus: FocusedDraft = {
  fieldText: null,
  selectedText: null,
  hasSelection: false,
  hasFocusedField: true,
};

let bridge: FakeBridge;
let focus: FocusedDraft;
let inserts: boolean;
let apps: string[];
let clipboard: string[];
let logs: string[];
let stop: () => void;

beforeEach(async () => {
  vi.resetAllMocks();
  focus = { ...emptyFocus };
  inserts = true;
  apps = ["Mail"];
  clipboard = [];
  logs = [];
  vi.spyOn(console, "log").mockImplementation((...parts: unknown[]) => {
    logs.push(parts.map(String).join(" "));
  });
  Object.defineProperty(navigator, "clipboard", {
    configurable: true,
    value: { writeText: async (text: string) => void clipboard.push(text) },
  });
  bridge = installFakeBridge()
    .handle("activity_focused_draft", () => focus)
    .handle("activity_insert_text", () => inserts)
    .handle("activity_open_application", (args) => apps.includes((args as { name: string }).name))
    .handle("activity_overlay_dismiss", () => null)
    .handle("activity_trigger_tick", () => null);
  fuse.mockImplementation(async () => context());
  route.mockImplementation(async () => decision());
  draft.mockImplementation(async (_ctx, _kind, hint) => draftResult(`draft for ${hint}`, "insert"));
  recall.mockResolvedValue(draftResult("", "hud"));
  stop = startBrimwatchController();
  await vi.waitFor(() => expect(bridge.listenerCount("activity://hint")).toBe(1));
});

afterEach(() => {
  stop();
  removeFakeBridge();
  vi.restoreAllMocks();
});

const pushes = () =>
  bridge
    .argsOf("plugin:event|emit")
    .map((args) => args as { event: string; payload: HudState })
    .filter(({ event }) => event === "activity://fused")
    .map(({ payload }) => payload);

const insertions = () =>
  bridge.argsOf("activity_insert_text") as Array<{
    text: string;
    dismiss: boolean;
    replaceMode: number;
  }>;

const settled = () =>
  vi.waitFor(() => {
    const last = pushes().at(-1);
    const done = insertions().length > 0 || (last !== undefined && !last.generating);
    if (!done) throw new Error("still working");
  });

async function ask(request: string): Promise<void> {
  bridge.emit("activity://hint", request);
  await settled();
}

describe("userFacingError", () => {
  it.each([
    [new Error("Memory is offline"), "Memory is offline"],
    ["Rate limited", "fallback"],
    [{ message: "Quota used up" }, "Quota used up"],
    [new Error(""), "fallback"],
    [new Error("x".repeat(121)), "fallback"],
    [new Error("x".repeat(120)), "x".repeat(120)],
    [new Error("in GenerateDraft: boom"), "fallback"],
    [new TypeError("a.trim is not a function"), "fallback"],
    [new TypeError("undefined is not an object"), "fallback"],
    [new TypeError("(intermediate value) is undefined"), "fallback"],
    [null, "fallback"],
  ])("%j gives %j", (error, shown) => {
    expect(userFacingError(error, "fallback")).toBe(shown);
  });
});

describe("spliceSelection", () => {
  it.each([
    ["see you tmrw, see you tmrw", "see you tmrw", "bye", "bye, see you tmrw"],
    ["hello", "bye", "x", null],
    ["", "a", "x", null],
    ["abc", "", "x", null],
  ])("%j with %j -> %j", (field, selected, text, spliced) => {
    expect(spliceSelection(field, selected, text)).toBe(spliced);
  });
});

describe("usableFieldText", () => {
  it.each([
    [null, ""],
    ["  hi  ", "hi"],
    ["x".repeat(2000), "x".repeat(2000)],
    ["x".repeat(2001), ""],
    [Array(40).fill("line").join("\n"), Array(40).fill("line").join("\n")],
    [Array(41).fill("line").join("\n"), ""],
  ])("%#", (text, usable) => {
    expect(usableFieldText(text)).toBe(usable);
  });
});

describe("a typed request", () => {
  it("ignores a request of spaces only", async () => {
    bridge.emit("activity://hint", "   ");
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(pushes()).toEqual([]);
    expect(fuse).not.toHaveBeenCalled();
  });

  it("of two quick requests applies only the second", async () => {
    let releaseFirst: (value: FusedContext) => void = () => undefined;
    fuse.mockImplementationOnce(() => new Promise((resolve) => (releaseFirst = resolve)));
    bridge.emit("activity://hint", "first");
    bridge.emit("activity://hint", "second");
    await vi.waitFor(() => expect(insertions()).toHaveLength(1));
    releaseFirst(context());
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(insertions()).toEqual([{ text: "draft for second", dismiss: true, replaceMode: 1 }]);
    expect(draft).toHaveBeenCalledTimes(1);
    expect(pushes().map((state) => state.chat.map((turn) => turn.text))).toEqual([
      ["first"],
      ["first", "second"],
    ]);
  });

  it("in a terminal sends no field text and inserts at the caret", async () => {
    fuse.mockResolvedValue(context({ app: "iTerm2" }));
    focus = {
      ...emptyFocus,
      fieldText: "rm -rf secret",
      selectedText: "secret",
      hasSelection: true,
    };
    await ask("write the command");
    expect(route.mock.calls[0][0]).toMatchObject({ fieldText: null, hasFocusedField: true });
    expect(draft.mock.calls[0][3]).toMatchObject({ fieldText: null, selectedText: null });
    expect(insertions()).toEqual([
      { text: "draft for write the command", dismiss: true, replaceMode: 0 },
    ]);
  });

  it.each([
    ["found: the whole field with 'all'", "see you tmrw", "Hi Bob, draft for shorter", 1],
    ["missing: the draft with 'selection'", "not there", "draft for shorter", 2],
  ])("replaces a selection %s", async (_, selectedText, text, replaceMode) => {
    draft.mockImplementation(async (_ctx, _kind, hint) =>
      draftResult(`draft for ${hint}`, "insert"),
    );
    focus = { ...emptyFocus, fieldText: "Hi Bob, see you tmrw", selectedText, hasSelection: true };
    await ask("shorter");
    expect(draft.mock.calls[0][3]).toMatchObject({
      fieldText: "Hi Bob, see you tmrw",
      selectedText,
      task: "edit_selection",
    });
    const shown =
      replaceMode === 1
        ? "Hi Bob, see you tmrw".replace("see you tmrw", "draft for shorter")
        : text;
    expect(insertions()).toEqual([{ text: shown, dismiss: true, replaceMode }]);
  });

  it("puts a refused insertion on the clipboard and in the chat, with the message", async () => {
    inserts = false;
    focus = {
      ...emptyFocus,
      fieldText: "Hi Bob, see you tmrw",
      selectedText: "see you tmrw",
      hasSelection: true,
    };
    bridge.emit("activity://hint", "shorter");
    await vi.waitFor(() => expect(pushes()).toHaveLength(2));
    expect(clipboard).toEqual(["draft for shorter"]);
    expect(pushes()[1]).toMatchObject({
      generating: false,
      draft: "draft for shorter",
      draftError: COPIED_TO_CLIPBOARD,
      chat: [
        { role: "user", text: "shorter" },
        { role: "brimwatch", text: "draft for shorter", kind: "answer" },
      ],
    });
  });

  it("falls through an empty recall to an answer draft", async () => {
    route.mockResolvedValue(
      decision({ intent: "ask", subintent: "recall", memoryQuery: " lunch with Dorla " }),
    );
    draft.mockResolvedValue(draftResult("You said Friday.", "hud"));
    await ask("what did I tell Dorla?");
    expect(recall).toHaveBeenCalledWith("lunch with Dorla");
    expect(draft.mock.calls[0][3]).toMatchObject({ task: "answer" });
    expect(insertions()).toEqual([]);
    expect(pushes().at(-1)).toMatchObject({ draft: "You said Friday.", draftError: null });
    expect(pushes().at(-1)?.chat.at(-1)).toEqual({
      role: "brimwatch",
      text: "You said Friday.",
      kind: "answer",
    });
  });

  it("answers a recall from memory without drafting", async () => {
    route.mockResolvedValue(decision({ intent: "ask", subintent: "recall" }));
    recall.mockResolvedValue(draftResult("On Monday.", "hud"));
    await ask("when did we meet?");
    expect(recall).toHaveBeenCalledWith("when did we meet?");
    expect(draft).not.toHaveBeenCalled();
    expect(pushes().at(-1)).toMatchObject({ draft: "On Monday." });
  });

  it("opens a known app and hides the bar; an unknown one gets a chat turn", async () => {
    route.mockResolvedValue(decision({ intent: "open", appName: " Mail " }));
    bridge.emit("activity://hint", "open mail");
    await vi.waitFor(() => expect(bridge.argsOf("activity_overlay_dismiss")).toHaveLength(1));
    expect(pushes()).toHaveLength(1);

    route.mockResolvedValue(decision({ intent: "open", appName: null }));
    await ask("Zork");
    expect(bridge.argsOf("activity_open_application").at(-1)).toEqual({ name: "Zork" });
    expect(pushes().at(-1)).toMatchObject({
      generating: false,
      draft: 'I couldn\'t find an app called "Zork".',
    });
  });

  it.each([
    [
      "a clarification goes to the bar as such",
      draftResult("Which Friday?", "hud"),
      null,
      "clarify",
    ],
    ["an empty draft for the field", draftResult("", "insert"), COULD_NOT_EDIT, null],
  ])("%s", async (_, result, draftError, kind) => {
    draft.mockResolvedValue(result);
    await ask("reply to her");
    expect(insertions()).toEqual([]);
    expect(pushes().at(-1)).toMatchObject({ draftError });
    if (kind) expect(pushes().at(-1)?.chat.at(-1)).toMatchObject({ kind });
  });

  it("shows a short failure's own text, else the general one", async () => {
    fuse.mockRejectedValue(new Error("Memory is offline"));
    await ask("hi");
    expect(pushes().at(-1)).toMatchObject({ generating: false, draftError: "Memory is offline" });
    fuse.mockRejectedValue(new TypeError("x.trim is not a function"));
    await ask("hi again");
    expect(pushes().at(-1)).toMatchObject({ draftError: COULD_NOT_DO });
  });

  it("hands the earlier turns to drafting as history", async () => {
    draft.mockResolvedValue(draftResult("Which one?", "hud"));
    await ask("reply");
    await ask("the first");
    expect(draft.mock.calls[1][3]?.history).toEqual([
      { role: "user", content: "reply" },
      { role: "assistant", content: "Which one?" },
    ]);
  });
});

describe("the bar's shortcut", () => {
  it("empties the chat and pushes an idle state twice, the second with the new context", async () => {
    await ask("hello");
    const fresh = context({ app: "Slack" });
    fuse.mockResolvedValue(fresh);
    bridge.emit("activity://invoke");
    await vi.waitFor(() => expect(pushes().at(-1)?.ctx).toEqual(fresh));
    const [first, second] = pushes().slice(-2);
    expect(first).toMatchObject({ generating: false, chat: [], draft: null });
    expect(second).toMatchObject({ generating: false, chat: [], ctx: fresh });
  });
});

describe("the field shortcut", () => {
  const fieldPrompt = async () => {
    bridge.emit("activity://field-prompt");
    await vi.waitFor(() =>
      expect(logs.some((line) => /field-prompt (insert|empty|bar-only|skipped)/.test(line))).toBe(
        true,
      ),
    );
  };

  it("rewrites the field's text and replaces the whole field", async () => {
    focus = { ...emptyFocus, fieldText: "tell him about friday" };
    draft.mockResolvedValue(draftResult("Lunch is on Friday.", "insert"));
    await fieldPrompt();
    expect(draft.mock.calls[0][3]).toMatchObject({
      task: "edit",
      fieldText: "tell him about friday",
    });
    expect(insertions()).toEqual([{ text: "Lunch is on Friday.", dismiss: false, replaceMode: 1 }]);
    expect(pushes()).toEqual([]);
  });

  it("writes an auto-reply into an empty field at the caret", async () => {
    draft.mockResolvedValue(draftResult("Sounds good!", "insert"));
    await fieldPrompt();
    expect(draft.mock.calls[0][2]).toBeUndefined();
    expect(draft.mock.calls[0][3]).toMatchObject({ task: "reply", fieldText: null });
    expect(insertions()).toEqual([{ text: "Sounds good!", dismiss: false, replaceMode: 0 }]);
  });

  it("types nothing for a bar-only result", async () => {
    draft.mockResolvedValue(draftResult("Which Friday?", "hud"));
    await fieldPrompt();
    expect(insertions()).toEqual([]);
    expect(logs).toContain("[Brimwatch] field-prompt bar-only result dropped 13chars");
  });

  it("does nothing in a terminal after reading the context", async () => {
    fuse.mockResolvedValue(context({ app: "Terminal" }));
    focus = { ...emptyFocus, fieldText: "ls" };
    await fieldPrompt();
    expect(fuse).toHaveBeenCalledWith("ls");
    expect(draft).not.toHaveBeenCalled();
  });
});

describe("a generate request", () => {
  it("reads the screen first when there is no context, and shows a bar result", async () => {
    draft.mockResolvedValue(draftResult("A summary.", "hud"));
    bridge.emit("activity://generate", "summarize");
    await settled();
    expect(draft.mock.calls[0].slice(1)).toEqual(["summarize", undefined]);
    expect(pushes().at(-1)).toMatchObject({
      generateAction: "summarize",
      draft: "A summary.",
      draftError: null,
    });
  });
});

it("stops listening when stopped", () => {
  stop();
  expect(bridge.listenerCount("activity://hint")).toBe(0);
  expect(bridge.listenerCount("activity://invoke")).toBe(0);
});
