// Clipboard writes of the shared note page's copy bar; each answers whether the copy went through.

/** The text as plain text. */
export async function copyText(text: string): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}

/** One item holding the HTML as "text/html" and the text as "text/plain"; where clipboard items
 *  are not offered or the write fails, the text alone. */
export async function copyHtmlAndText(html: string, text: string): Promise<boolean> {
  try {
    if (typeof ClipboardItem !== "undefined" && navigator.clipboard?.write) {
      await navigator.clipboard.write([
        new ClipboardItem({
          "text/html": new Blob([html], { type: "text/html" }),
          "text/plain": new Blob([text], { type: "text/plain" }),
        }),
      ]);
      return true;
    }
  } catch {
    // Falls back to the text alone.
  }
  return copyText(text);
}
