// The markdown view's block and inline rules, the link allow-list, and HTML shown as text.
import { render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { MarkdownContent, markdownBlocks, renderInlineMarkdown } from "./markdown";

const opened = vi.hoisted(() => [] as string[]);
vi.mock("../../platform/native/open-external", () => ({
  openExternalUrl: async (url: string) => void opened.push(url),
}));

describe("blocks", () => {
  it.each<[string, string, unknown[]]>([
    ["N line feeds give N + 1 spacers", "\n\n", Array(3).fill({ kind: "spacer" })],
    [
      "a fence with a language, indented lines kept",
      "```ts\n  a\n    b\n```",
      [{ kind: "code", text: "  a\n    b" }],
    ],
    ["an unclosed fence is shown at the end", "```\nx\ny", [{ kind: "code", text: "x\ny" }]],
    ["an unclosed empty fence shows nothing", "para\n```", [{ kind: "paragraph", text: "para" }]],
    ["four hashes", "#### deep", [{ kind: "paragraph", text: "#### deep" }]],
    ["a hash without blank", "#word", [{ kind: "paragraph", text: "#word" }]],
    ["an indented heading", "   ## Two", [{ kind: "heading", level: 2, text: "Two" }]],
    ["level three", "### Three", [{ kind: "heading", level: 3, text: "Three" }]],
    ["a rule", "***", [{ kind: "rule" }]],
    ["a rule with trailing blanks", "--- ", [{ kind: "paragraph", text: "--- " }]],
    ["four dashes", "----", [{ kind: "paragraph", text: "----" }]],
    ["a quote", "> said", [{ kind: "quote", text: "said" }]],
    ["a quote without blank", ">said", [{ kind: "paragraph", text: ">said" }]],
    ["a ticked task", "- [X] done", [{ kind: "task", done: true, text: "done" }]],
    ["an open task", "- [ ] todo", [{ kind: "task", done: false, text: "todo" }]],
    ["a bare task box", "- [ ]", [{ kind: "bullet", text: "[ ]" }]],
    ["a task after an asterisk", "* [x] a", [{ kind: "bullet", text: "[x] a" }]],
    ["an indented bullet", "  - item", [{ kind: "bullet", text: "item" }]],
    [
      "a numbered line kept as written",
      "10. ten",
      [{ kind: "numbered", number: "10", text: "ten" }],
    ],
    ["a number without blank", "3.word", [{ kind: "paragraph", text: "3.word" }]],
    [
      "\\r\\n lines: a rule becomes a paragraph, headings, numbered lines and bullets stay",
      "# H\r\n---\r\n1. one\r\n12.\r\n- b\r\n> q\r",
      [
        { kind: "heading", level: 1, text: "H\r" },
        { kind: "paragraph", text: "---\r" },
        { kind: "numbered", number: "1", text: "one\r" },
        { kind: "numbered", number: "12", text: "" },
        { kind: "bullet", text: "b\r" },
        { kind: "quote", text: "q\r" },
      ],
    ],
  ])("%s", (_case, text, blocks) => {
    expect(markdownBlocks(text)).toEqual(blocks);
  });
});

describe("inline pieces", () => {
  it.each<[string, string, unknown[]]>([
    [
      "bold, plain and italic in order",
      "**b** and *i*",
      [
        { kind: "bold", text: "b" },
        { kind: "text", text: " and " },
        { kind: "italic", text: "i" },
      ],
    ],
    [
      "bold before position: an earlier code span stays literal",
      "`c` then **b**",
      [
        { kind: "text", text: "`c` then " },
        { kind: "bold", text: "b" },
      ],
    ],
    ["no nesting inside bold", "**a *b* c**", [{ kind: "bold", text: "a *b* c" }]],
    [
      "single asterisks pair anywhere",
      "2 * 3 * 4",
      [
        { kind: "text", text: "2 " },
        { kind: "italic", text: " 3 " },
        { kind: "text", text: " 4" },
      ],
    ],
    ["underscores are plain", "_x_ ~~y~~", [{ kind: "text", text: "_x_ ~~y~~" }]],
    [
      "two links with text between",
      "[a](https://a.example) or [b](mailto:b@example.com)",
      [
        { kind: "link", text: "a", href: "https://a.example" },
        { kind: "text", text: " or " },
        { kind: "link", text: "b", href: "mailto:b@example.com" },
      ],
    ],
    [
      "an image shows the mark and a link",
      "![p](http://x.example/p.png)",
      [
        { kind: "text", text: "!" },
        { kind: "link", text: "p", href: "http://x.example/p.png" },
      ],
    ],
  ])("%s", (_case, line, pieces) => {
    expect(renderInlineMarkdown(line)).toEqual(pieces);
  });

  it.each([
    "javascript:alert(1)",
    "file:///etc/passwd",
    "velka://open",
    "data:text/html,x",
    "/notes",
  ])("a link to %s stays text", (target) => {
    const pieces = renderInlineMarkdown(`see [here](${target}) now`);
    expect(pieces.some((piece) => piece.kind === "link")).toBe(false);
    expect(pieces.map((piece) => piece.text).join("")).toContain("[here](");
  });
});

describe("the view", () => {
  it("renders nothing for an absent or empty text", () => {
    const { container, rerender } = render(<MarkdownContent content="" />);
    expect(container).toBeEmptyDOMElement();
    rerender(<MarkdownContent content={null} />);
    expect(container).toBeEmptyDOMElement();
  });

  it("shows HTML as text", () => {
    const { container } = render(
      <MarkdownContent content={'<img src=x onerror="boom()"> <b>hi</b>'} />,
    );
    expect(container.querySelector("img, b")).toBeNull();
    expect(container.textContent).toBe('<img src=x onerror="boom()"> <b>hi</b>');
  });

  it("opens an allowed link through the default browser", async () => {
    render(<MarkdownContent content="[docs](https://docs.example/a)" />);
    const link = screen.getByRole("link", { name: "docs" });
    expect(link).toHaveAttribute("rel", "noopener noreferrer");
    link.click();
    await vi.waitFor(() => expect(opened).toEqual(["https://docs.example/a"]));
  });

  it("draws a ticked task struck through with a read-only box", () => {
    render(<MarkdownContent content="- [x] shipped" />);
    const box = screen.getByRole("checkbox");
    expect(box).toBeChecked();
    expect(box).toBeDisabled();
    expect(screen.getByText("shipped")).toHaveClass("line-through");
  });
});
