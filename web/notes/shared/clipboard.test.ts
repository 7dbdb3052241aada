// The copy bar's clipboard writes over a stubbed clipboard: the formatted item with both forms,
// the fall-back to plain text, and failures answered as false.
import { afterEach, describe, expect, it, vi } from "vitest";
import { copyHtmlAndText, copyText } from "./clipboard";

class FakeClipboardItem {
  constructor(readonly items: Record<string, Blob>) {}
}

function stubClipboard({
  write,
  writeText,
}: {
  write?: () => Promise<void>;
  writeText: () => Promise<void>;
}) {
  const clipboard = {
    write: write ? vi.fn(write) : undefined,
    writeText: vi.fn(writeText),
  };
  vi.stubGlobal("navigator", { clipboard });
  return clipboard;
}

/** jsdom's Blob has no text(). */
const blobText = (blob: Blob) =>
  new Promise<unknown>((resolve) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result);
    reader.readAsText(blob);
  });

const ok = () => Promise.resolve();
const refused = () => Promise.reject(new Error("denied"));

afterEach(() => vi.unstubAllGlobals());

describe("copyText", () => {
  it.each([
    ["a write that goes through", ok, true],
    ["a refused write", refused, false],
  ])("answers %s", async (_case, writeText, expected) => {
    const clipboard = stubClipboard({ writeText });
    expect(await copyText("# T")).toBe(expected);
    expect(clipboard.writeText).toHaveBeenCalledWith("# T");
  });

  it("answers false without a clipboard", async () => {
    vi.stubGlobal("navigator", {});
    expect(await copyText("x")).toBe(false);
  });
});

describe("copyHtmlAndText", () => {
  it("writes one item holding the HTML and the text", async () => {
    vi.stubGlobal("ClipboardItem", FakeClipboardItem);
    const clipboard = stubClipboard({ write: ok, writeText: refused });
    expect(await copyHtmlAndText("<h1>T</h1>", "# T")).toBe(true);
    const [[items]] = clipboard.write!.mock.calls as unknown as [[FakeClipboardItem[]]];
    expect(items).toHaveLength(1);
    expect(await blobText(items[0].items["text/html"])).toBe("<h1>T</h1>");
    expect(await blobText(items[0].items["text/plain"])).toBe("# T");
    expect(clipboard.writeText).not.toHaveBeenCalled();
  });

  it.each([
    ["a refused item write", true, refused, ok, true],
    ["no clipboard items", false, ok, ok, true],
    ["both writes refused", true, refused, refused, false],
  ])("falls back to the text alone after %s", async (_case, items, write, writeText, expected) => {
    if (items) vi.stubGlobal("ClipboardItem", FakeClipboardItem);
    else vi.stubGlobal("ClipboardItem", undefined);
    const clipboard = stubClipboard({ write, writeText });
    expect(await copyHtmlAndText("<p>x</p>", "x")).toBe(expected);
    expect(clipboard.writeText).toHaveBeenCalledWith("x");
  });
});
