// The summary editor's conversions: markdown loaded into the editor and saved back unchanged
// apart from the stated normalisations; fenced code and inline code pass through verbatim.
import { describe, expect, it } from "vitest";
import {
  editorHtmlToMarkdown,
  inlineMarkdownToEditorHtml,
  markdownToEditorHtml,
} from "./summary-markdown";

function roundTrip(markdown: string): string {
  const editor = document.createElement("div");
  editor.innerHTML = markdownToEditorHtml(markdown);
  return editorHtmlToMarkdown(editor);
}

describe("a summary loaded into the editor and saved", () => {
  it.each([
    [
      "headings, paragraphs and lists",
      "# A\n\nText **bold** and *it*\n\n- one\n- two\n\n1. x\n2. y",
    ],
    ["a quote line", "> Said *this*"],
    ["inline code with asterisks", "Run `a*b*c` and `**x**` now"],
    ["four hashes as a paragraph", "#### Not a heading"],
    ["links as text", "See [the doc](https://example.com/a_b) and <b>tags</b> & more"],
    [
      "a fence holding heading and list lines",
      "Before\n\n```ts\n# not a heading\n- not a list\n  indented  \n\n\n\nend\n```\n\nAfter",
    ],
    ["an empty fence", "```\n```"],
  ])("keeps %s", (_case, markdown) => {
    expect(roundTrip(markdown)).toBe(markdown);
  });

  it.each([
    ["line ends trimmed", "  Text  \n   # Head  ", "Text\n# Head"],
    ["star bullets as dashes", "* a\n* b", "- a\n- b"],
    ["numbers renumbered per list", "3. a\n9. b\n\n7. c", "1. a\n2. b\n\n1. c"],
    ["blank runs as one", "a\n\n\n\nb", "a\n\nb"],
    ["blank ends dropped", "\n\n a \n\n", "a"],
    ["a list switching kind", "- a\n1. b", "- a\n1. b"],
    ["empty", "", ""],
  ])("normalises %s", (_case, markdown, saved) => {
    expect(roundTrip(markdown)).toBe(saved);
  });

  it("shows inline code with its asterisks and no emphasis", () => {
    expect(inlineMarkdownToEditorHtml("`a*b*` *c*")).toBe("<code>a*b*</code> <em>c</em>");
    expect(markdownToEditorHtml("```\n<b>\n```")).toBe(
      '<pre data-fence="```"><code>&lt;b&gt;</code></pre>',
    );
  });

  it("saves markup that the editing commands make", () => {
    const editor = document.createElement("div");
    editor.innerHTML =
      "typed<div>new <b>line</b></div><div><br></div><h2>Head <i>x</i></h2><blockquote>one<br>two</blockquote><ol><li>a</li><li>b</li></ol>";
    expect(editorHtmlToMarkdown(editor)).toBe(
      "typednew **line**\n\n## Head *x*\n> one\n> two\n1. a\n2. b",
    );
  });
});
