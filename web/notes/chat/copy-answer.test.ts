// The two copies of a chat answer and their fallbacks: the clipboard first, else the document's
// copy command over a transient element that holds the text or the HTML while it runs.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { copyAnswerFormatted, copyAnswerRaw } from "./copy-answer";

const MARKDOWN = "**Plan**\n\n- Ship";

/** What the copy command saw: the element it copied from, and whether the command worked. */
interface CopyCommand {
  textArea: { value: string; selected: string } | null;
  html: string | null;
  selection: string;
}

let commands: CopyCommand[];
/** How the copy command ends: engines answer false without a user's gesture; a stub may throw. */
let commandOutcome: "copies" | "refuses" | "throws";

const blobText = (blob: Blob) =>
  new Promise<string>((resolve) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result as string);
    reader.readAsText(blob);
  });

/** Replaces the clipboard; `undefined` removes it as an engine without one would. */
function setClipboard(clipboard: Partial<Clipboard> | undefined) {
  Object.defineProperty(navigator, "clipboard", { value: clipboard, configurable: true });
}

beforeEach(() => {
  commands = [];
  commandOutcome = "copies";
  document.execCommand = vi.fn((command: string) => {
    expect(command).toBe("copy");
    if (commandOutcome === "throws") throw new Error("copy refused");
    if (commandOutcome === "refuses") return false;
    const area = document.querySelector("textarea");
    const holder = document.body.querySelector("div");
    commands.push({
      textArea: area && {
        value: area.value,
        selected: area.value.slice(area.selectionStart, area.selectionEnd),
      },
      html: holder?.innerHTML ?? null,
      selection: window.getSelection()?.toString() ?? "",
    });
    return true;
  });
  vi.stubGlobal(
    "ClipboardItem",
    class {
      constructor(readonly items: Record<string, Blob>) {}
    },
  );
});

afterEach(() => {
  Reflect.deleteProperty(navigator, "clipboard");
  vi.unstubAllGlobals();
  // The transient elements never stay behind.
  expect(document.body.children).toHaveLength(0);
});

describe("copyAnswerRaw", () => {
  it("writes the markdown to the clipboard when it can", async () => {
    const writeText = vi.fn(async () => undefined);
    setClipboard({ writeText });
    expect(await copyAnswerRaw(MARKDOWN)).toBe(true);
    expect(writeText).toHaveBeenCalledWith(MARKDOWN);
    expect(commands).toEqual([]);
  });

  it.each([
    ["refuses the write", { writeText: vi.fn(async () => Promise.reject(new Error("denied"))) }],
    ["has no text write", {}],
    ["is absent", undefined],
  ])("copies from a selected text area when the clipboard %s", async (_case, clipboard) => {
    setClipboard(clipboard);
    expect(await copyAnswerRaw(MARKDOWN)).toBe(true);
    expect(commands).toEqual([
      { textArea: { value: MARKDOWN, selected: MARKDOWN }, html: null, selection: "" },
    ]);
  });

  it.each(["refuses", "throws"] as const)(
    "answers that nothing was copied when the copy command %s too",
    async (outcome) => {
      setClipboard(undefined);
      commandOutcome = outcome;
      expect(await copyAnswerRaw(MARKDOWN)).toBe(false);
    },
  );
});

describe("copyAnswerFormatted", () => {
  it("writes one item with the HTML and the markdown when it can", async () => {
    const write = vi.fn(async () => undefined);
    setClipboard({ write });
    expect(await copyAnswerFormatted(MARKDOWN)).toBe(true);
    const [[[item]]] = write.mock.calls as unknown as [[[{ items: Record<string, Blob> }]]];
    expect(Object.keys(item.items)).toEqual(["text/html", "text/plain"]);
    expect(await blobText(item.items["text/html"])).toContain("<strong>Plan</strong>");
    expect(await blobText(item.items["text/plain"])).toBe(MARKDOWN);
    expect(commands).toEqual([]);
  });

  it.each([
    ["refuses the write", () => setClipboard({ write: vi.fn(async () => Promise.reject()) })],
    ["has no item write", () => setClipboard({ writeText: vi.fn() })],
    [
      "has no ClipboardItem",
      () => {
        setClipboard({ write: vi.fn() });
        vi.stubGlobal("ClipboardItem", undefined);
      },
    ],
  ])("copies the selected HTML when the clipboard %s", async (_case, arrange) => {
    arrange();
    expect(await copyAnswerFormatted(MARKDOWN)).toBe(true);
    expect(commands).toHaveLength(1);
    expect(commands[0].html).toContain("<strong>Plan</strong>");
    expect(commands[0].selection).toMatch(/Plan[\s\S]*Ship/);
  });

  it.each(["refuses", "throws"] as const)(
    "falls back to the markdown as text when the copy command %s",
    async (outcome) => {
      const writeText = vi.fn(async () => undefined);
      setClipboard({ writeText });
      commandOutcome = outcome;
      expect(await copyAnswerFormatted(MARKDOWN)).toBe(true);
      expect(writeText).toHaveBeenCalledWith(MARKDOWN);
    },
  );

  it("answers that nothing was copied when the command refuses and the text write fails", async () => {
    const writeText = vi.fn(async () => Promise.reject(new Error("denied")));
    setClipboard({ writeText });
    commandOutcome = "refuses";
    expect(await copyAnswerFormatted(MARKDOWN)).toBe(false);
    expect(writeText).toHaveBeenCalledWith(MARKDOWN);
  });
});
