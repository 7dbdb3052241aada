// The portable HTML form: block and inline tables, escaping and the link allow-list.
import { describe, expect, it } from "vitest";
import {
  CODE_STYLE,
  escapeHtml,
  inlineMarkdownToHtml,
  markdownToPortableHtml,
  PRE_STYLE,
  QUOTE_STYLE,
} from "./portable-html";

describe("markdownToPortableHtml", () => {
  it.each<[string, string, string]>([
    ["empty", "", ""],
    ["blank lines only", "\n  \n", ""],
    ["four hashes", "#### x", "<p>#### x</p>"],
    ["a hash without blank", "#x", "<p>#x</p>"],
    ["an indented heading", "  ## Two", "<h2>Two</h2>"],
    ["an indented bullet", "   - a", "<ul>\n<li>a</li>\n</ul>"],
    ["a blank line splits lists", "- a\n\n- b", "<ul>\n<li>a</li>\n</ul>\n<ul>\n<li>b</li>\n</ul>"],
    [
      "numbered after bullet; numbers dropped",
      "- a\n3. b\n7. c",
      "<ul>\n<li>a</li>\n</ul>\n<ol>\n<li>b</li>\n<li>c</li>\n</ol>",
    ],
    ["tasks with boxes", "- [ ] a\n- [x] b", "<ul>\n<li>☐ a</li>\n<li>☑ b</li>\n</ul>"],
    ["an asterisk task is a bullet", "* [x] a", "<ul>\n<li>[x] a</li>\n</ul>"],
    ["a quote", "> q", `<blockquote style="${QUOTE_STYLE}">q</blockquote>`],
    ["bare >", ">\n>q", "<p>&gt;</p>\n<p>&gt;q</p>"],
    ["a rule with trailing blanks", "--- ", "<p>--- </p>"],
    ["a rule", "___", "<hr/>"],
    [
      "a fence keeps indentation and escapes",
      "```js\n  a < b && c\n```",
      `<pre style="${PRE_STYLE}">  a &lt; b &amp;&amp; c</pre>`,
    ],
    ["an unclosed fence", "```\nx", `<pre style="${PRE_STYLE}">x</pre>`],
    ["a fence opened on the last line", "p\n```", "<p>p</p>"],
    ["HTML in a paragraph", "<b>x</b>", "<p>&lt;b&gt;x&lt;/b&gt;</p>"],
    ["consecutive text lines", "a\nb", "<p>a</p>\n<p>b</p>"],
    ["a numbered line ending in \\r", "1. a\r", "<p>1. a\r</p>"],
  ])("%s", (_case, markdown, html) => {
    expect(markdownToPortableHtml(markdown)).toBe(html);
  });
});

describe("inlineMarkdownToHtml", () => {
  it.each<[string, string, string]>([
    ["bold and italic", "**b** *i*", "<strong>b</strong> <em>i</em>"],
    ["three asterisks", "***w***", "<em><strong>w</strong></em>"],
    ["code after bold", "`**x**`", `<code style="${CODE_STYLE}"><strong>x</strong></code>`],
    [
      "a link, its & escaped",
      "[a](https://x.example/?a=1&b=2)",
      '<a href="https://x.example/?a=1&amp;b=2">a</a>',
    ],
    ["mailto", "[m](mailto:a@b.example)", '<a href="mailto:a@b.example">m</a>'],
    ["a target with a space stays text", "[a](http://x y)", "[a](http://x y)"],
    ["javascript: stays text", "[a](javascript:alert(1))", "[a](javascript:alert(1))"],
    ["file: stays text", "[a](file:///x)", "[a](file:///x)"],
    ["velka: stays text", "[a](velka://x)", "[a](velka://x)"],
    ["data: stays text", "[a](data:text/html,x)", "[a](data:text/html,x)"],
    [
      "a quote cannot end the attribute",
      '[a](https://x"onmouseover=y)',
      '<a href="https://x&quot;onmouseover=y">a</a>',
    ],
  ])("%s", (_case, line, html) => {
    expect(inlineMarkdownToHtml(line)).toBe(html);
  });

  it("escapes in order, ampersand first", () => {
    expect(escapeHtml(`&<>"'`)).toBe("&amp;&lt;&gt;&quot;&#39;");
  });
});
