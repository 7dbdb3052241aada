// Summary markdown to the rich editor's HTML and back. Headings (three levels), quotes, bulleted
// and numbered lists, bold, italic and inline code are edited; fenced code passes through as a
// pre block and comes back verbatim; everything else stays text.
const BULLET = /^[-*]\s/;
const NUMBERED = /^(\d+)\.\s(.*)$/;
const FENCE = /^(`{3,})/;
const HEADINGS: ReadonlyArray<[string, string]> = [
  ["### ", "h3"],
  ["## ", "h2"],
  ["# ", "h1"],
];

function escapeHtml(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

const escapeAttribute = (text: string) => escapeHtml(text).replace(/"/g, "&quot;");

/** One line's inline HTML: code spans are taken first, so that asterisks inside them stay. */
export function inlineMarkdownToEditorHtml(line: string): string {
  const spans: string[] = [];
  const held = escapeHtml(line).replace(/`(.+?)`/g, (_, code: string) => {
    spans.push(code);
    return `\uE000${spans.length - 1}\uE000`;
  });
  return held
    .replace(/\*\*(.+?)\*\*/g, "<strong>$1</strong>")
    .replace(/\*(.+?)\*/g, "<em>$1</em>")
    .replace(/\uE000(\d+)\uE000/g, (_, index: string) => `<code>${spans[Number(index)]}</code>`);
}

export function markdownToEditorHtml(markdown: string | null | undefined): string {
  if (!markdown) return "";
  const lines = markdown.split("\n");
  const html: string[] = [];
  let list: "ul" | "ol" | null = null;
  const closeList = () => {
    if (list) html.push(`</${list}>`);
    list = null;
  };
  const openList = (kind: "ul" | "ol") => {
    if (list === kind) return;
    closeList();
    html.push(`<${kind}>`);
    list = kind;
  };
  for (let index = 0; index < lines.length; index++) {
    const line = lines[index].trim();
    const fence = FENCE.exec(line);
    if (fence) {
      closeList();
      const body: string[] = [];
      for (index++; index < lines.length && lines[index].trim() !== fence[1]; index++) {
        body.push(lines[index]);
      }
      html.push(
        `<pre data-fence="${escapeAttribute(line)}"><code>${escapeHtml(body.join("\n"))}</code></pre>`,
      );
      continue;
    }
    const numbered = NUMBERED.exec(line);
    if (list && !BULLET.test(line) && !numbered) closeList();
    const heading = HEADINGS.find(([prefix]) => line.startsWith(prefix));
    if (line === "") html.push("<p><br></p>");
    else if (heading) {
      const [prefix, tag] = heading;
      html.push(`<${tag}>${inlineMarkdownToEditorHtml(line.slice(prefix.length))}</${tag}>`);
    } else if (line.startsWith("> ")) {
      html.push(`<blockquote><p>${inlineMarkdownToEditorHtml(line.slice(2))}</p></blockquote>`);
    } else if (BULLET.test(line)) {
      openList("ul");
      html.push(`<li>${inlineMarkdownToEditorHtml(line.slice(2))}</li>`);
    } else if (numbered) {
      openList("ol");
      html.push(`<li>${inlineMarkdownToEditorHtml(numbered[2])}</li>`);
    } else html.push(`<p>${inlineMarkdownToEditorHtml(line)}</p>`);
  }
  closeList();
  return html.join("");
}

const tagOf = (node: Node) => (node.nodeType === Node.ELEMENT_NODE ? node.nodeName : "");

/** The marks of bold, italic and code around an element's inline markdown, or null. */
function inlineMark(element: Element): string | null {
  switch (element.nodeName) {
    case "STRONG":
    case "B":
      return `**${editorInlineToMarkdown(element)}**`;
    case "EM":
    case "I":
      return `*${editorInlineToMarkdown(element)}*`;
    case "CODE":
      return `\`${element.textContent ?? ""}\``;
    default:
      return null;
  }
}

/** An element's children as inline markdown; nested blocks are flattened to their text. */
export function editorInlineToMarkdown(element: Element): string {
  let text = "";
  for (const child of element.childNodes) {
    if (child.nodeType === Node.TEXT_NODE) text += child.textContent ?? "";
    else if (child.nodeType !== Node.ELEMENT_NODE) continue;
    else if (tagOf(child) === "BR") text += "\n";
    else if (tagOf(child) === "P") text += `${editorInlineToMarkdown(child as Element)}\n`;
    else text += inlineMark(child as Element) ?? editorInlineToMarkdown(child as Element);
  }
  return text;
}

export function editorListToMarkdown(list: Element, kind: "ul" | "ol"): string {
  return [...list.children]
    .map((item, position) =>
      item.nodeName === "LI"
        ? `${kind === "ul" ? "- " : `${position + 1}. `}${editorInlineToMarkdown(item)}\n`
        : "",
    )
    .join("");
}

function fencedBlock(pre: Element): string {
  const open = pre.getAttribute("data-fence") || "```";
  const close = FENCE.exec(open)?.[1] ?? "```";
  const body = pre.textContent ?? "";
  return body === "" ? `${open}\n${close}` : `${open}\n${body}\n${close}`;
}

/** The editor's content as markdown. Runs of blank lines collapse to one and the ends are
 *  trimmed, except inside fenced code, which is kept as it is. */
export function editorHtmlToMarkdown(editor: Element): string {
  const fences: string[] = [];
  let text = "";
  for (const node of editor.childNodes) {
    if (node.nodeType === Node.TEXT_NODE) {
      text += node.textContent ?? "";
      continue;
    }
    if (node.nodeType !== Node.ELEMENT_NODE) continue;
    const element = node as Element;
    const tag = element.nodeName;
    const level = ["H1", "H2", "H3"].indexOf(tag);
    if (level >= 0) text += `${"#".repeat(level + 1)} ${editorInlineToMarkdown(element)}\n`;
    else if (tag === "P" || tag === "DIV") text += `${editorInlineToMarkdown(element)}\n`;
    else if (tag === "BLOCKQUOTE") {
      const lines = editorInlineToMarkdown(element).replace(/\n+$/, "").split("\n");
      text += `${lines.map((line) => `> ${line}`).join("\n")}\n`;
    } else if (tag === "UL" || tag === "OL") {
      text += editorListToMarkdown(element, tag === "UL" ? "ul" : "ol");
    } else if (tag === "BR") text += "\n";
    else if (tag === "PRE") {
      fences.push(fencedBlock(element));
      text += `\uE000${fences.length - 1}\uE000\n`;
    } else text += inlineMark(element) ?? editorInlineToMarkdown(element);
  }
  return text
    .replace(/\n{3,}/g, "\n\n")
    .trim()
    .replace(/\uE000(\d+)\uE000/g, (_, index: string) => fences[Number(index)]);
}
