// The portable HTML form of a markdown text: a self-contained fragment with inline styles that
// word processors and mail programs paste as formatted text. A pure text function.
import { isOpenableHref } from "./markdown";

const MONO = "ui-monospace,SFMono-Regular,Menlo,Consolas,monospace";
export const QUOTE_STYLE =
  "border-left:3px solid #999;margin:0 0 6px 0;padding:2px 0 2px 12px;color:#555;font-style:italic";
export const PRE_STYLE = `background:rgba(127,127,127,0.12);padding:8px 12px;border-radius:8px;overflow-x:auto;font-family:${MONO};font-size:13px;white-space:pre-wrap`;
export const CODE_STYLE = `font-family:${MONO};background:rgba(127,127,127,0.12);padding:0 4px;border-radius:3px`;

export function escapeHtml(text: string): string {
  return text
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;")
    .replace(/'/g, "&#39;");
}

/** One line's text escaped, with its inline markers as elements. A link whose target is not
 *  http, https or mailto stays as its (escaped) source text. */
export function inlineMarkdownToHtml(text: string): string {
  return escapeHtml(text)
    .replace(/\*\*([^*]+?)\*\*/g, "<strong>$1</strong>")
    .replace(/(^|[^*])\*(?!\*)([^*\n]+?)\*(?!\*)/g, "$1<em>$2</em>")
    .replace(/`([^`]+?)`/g, `<code style="${CODE_STYLE}">$1</code>`)
    .replace(/\[([^\]]+?)\]\(([^)\s]+?)\)/g, (source, label: string, href: string) =>
      isOpenableHref(href) ? `<a href="${href}">${label}</a>` : source,
    );
}

const pre = (lines: string[]) => `<pre style="${PRE_STYLE}">${escapeHtml(lines.join("\n"))}</pre>`;

export function markdownToPortableHtml(markdown: string | null | undefined): string {
  if (!markdown) return "";
  const out: string[] = [];
  let fence: string[] | undefined;
  let list: "ul" | "ol" | undefined;
  const closeLists = () => {
    if (list) out.push(`</${list}>`);
    list = undefined;
  };
  const item = (kind: "ul" | "ol", html: string) => {
    if (list !== kind) {
      closeLists();
      out.push(`<${kind}>`);
      list = kind;
    }
    out.push(`<li>${html}</li>`);
  };
  for (const input of markdown.split("\n")) {
    const line = input.trimStart();
    if (line.startsWith("```")) {
      if (fence) out.push(pre(fence));
      else closeLists();
      fence = fence ? undefined : [];
      continue;
    }
    if (fence) {
      fence.push(input);
      continue;
    }
    const heading = /^(#{1,3}) /.exec(line);
    const task = /^- \[(.)\] /.exec(line);
    const numbered = /^\d+\.\s+(.*)$/.exec(line);
    if (line === "") closeLists();
    else if (heading) {
      closeLists();
      const tag = `h${heading[1].length}`;
      out.push(`<${tag}>${inlineMarkdownToHtml(line.slice(heading[0].length))}</${tag}>`);
    } else if (line === "---" || line === "***" || line === "___") {
      closeLists();
      out.push("<hr/>");
    } else if (line.startsWith("> ")) {
      closeLists();
      out.push(
        `<blockquote style="${QUOTE_STYLE}">${inlineMarkdownToHtml(line.slice(2))}</blockquote>`,
      );
    } else if (task && /^[ xX]$/.test(task[1])) {
      item("ul", (task[1] === " " ? "☐ " : "☑ ") + inlineMarkdownToHtml(line.slice(6)));
    } else if (line.startsWith("- ") || line.startsWith("* ")) {
      item("ul", inlineMarkdownToHtml(line.slice(2)));
    } else if (numbered) {
      item("ol", inlineMarkdownToHtml(numbered[1]));
    } else {
      closeLists();
      out.push(`<p>${inlineMarkdownToHtml(line)}</p>`);
    }
  }
  closeLists();
  if (fence && fence.length > 0) out.push(pre(fence));
  return out.join("\n");
}
