// Remembers the last deep link of this window (in session storage, as a digest: links may carry
// codes or tokens, which are never stored in clear) so that a repeated link is skipped.

export const LAST_DEEP_LINK_KEY = "velka:last-deep-link";

async function digestOf(url: string): Promise<string> {
  const bytes = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(url));
  return Array.from(new Uint8Array(bytes), (byte) => byte.toString(16).padStart(2, "0")).join("");
}

/** True when `url` was the last link looked at; otherwise it becomes the last one. False when
 *  the storage cannot be used. */
export async function isDuplicateDeepLink(url: string): Promise<boolean> {
  try {
    const digest = await digestOf(url);
    if (window.sessionStorage.getItem(LAST_DEEP_LINK_KEY) === digest) return true;
    window.sessionStorage.setItem(LAST_DEEP_LINK_KEY, digest);
    return false;
  } catch {
    return false;
  }
}
