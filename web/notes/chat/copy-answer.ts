// The two copies of a chat answer: its markdown as plain text, and formatted (one clipboard item
// with the portable HTML form as "text/html" and the markdown as "text/plain"). Each answers
// whether the copy went through, so that the caller can show "Copied".
import { markdownToPortableHtml } from "./portable-html";

export const COPIED_MARK_MS = 1600;

/**
 * Runs the document's copy command over a transient element holding the text or the HTML, and
 * answers whether the command copied (engines refuse it, answering false, without a user's gesture).
 */
function copyThroughElement(element: HTMLElement, select: () => void): boolean {
  document.body.appendChild(element);
  try {
    select();
    return document.execCommand("copy");
  } catch {
    return false;
  } finally {
    window.getSelection()?.removeAllRanges();
    element.remove();
  }
}

function copyThroughTextArea(markdown: string): boolean {
  const area = document.createElement("textarea");
  area.value = markdown;
  area.style.cssText = "position:fixed;top:0;left:0;opacity:0";
  return copyThroughElement(area, () => area.select());
}

export async function copyAnswerRaw(markdown: string): Promise<boolean> {
  try {
    if (!navigator.clipboard?.writeText) return copyThroughTextArea(markdown);
    await navigator.clipboard.writeText(markdown);
    return true;
  } catch {
    return copyThroughTextArea(markdown);
  }
}

/** Copies the HTML from a selection; when the engine refuses, the markdown as text. */
async function copyHtmlThroughSelection(html: string, markdown: string): Promise<boolean> {
  const holder = document.createElement("div");
  holder.contentEditable = "true";
  holder.innerHTML = html;
  holder.style.cssText = "position:fixed;left:-9999px;top:0;opacity:0";
  const copied = copyThroughElement(holder, () => {
    const range = document.createRange();
    range.selectNodeContents(holder);
    const selection = window.getSelection();
    selection?.removeAllRanges();
    selection?.addRange(range);
  });
  return copied || copyAnswerRaw(markdown);
}

export async function copyAnswerFormatted(markdown: string): Promise<boolean> {
  const html = markdownToPortableHtml(markdown);
  let item: ClipboardItem;
  try {
    if (!navigator.clipboard?.write || typeof ClipboardItem === "undefined") {
      return copyHtmlThroughSelection(html, markdown);
    }
    item = new ClipboardItem({
      "text/html": new Blob([html], { type: "text/html" }),
      "text/plain": new Blob([markdown], { type: "text/plain" }),
    });
  } catch {
    return copyHtmlThroughSelection(html, markdown);
  }
  try {
    await navigator.clipboard.write([item]);
    return true;
  } catch {
    return copyHtmlThroughSelection(html, markdown);
  }
}
