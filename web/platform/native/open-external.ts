// Opens an address in the default browser through the host's URL opener; outside the desktop app,
// in a new browser window with no opener.
import { hasBridge, invokePlugin } from "./commands";

/** Opens `url`; answers false when the desktop host could not open a browser (the cause is
 *  logged). */
export async function openInBrowser(url: string): Promise<boolean> {
  if (!hasBridge()) {
    window.open(url, "_blank", "noopener,noreferrer");
    return true;
  }
  try {
    await invokePlugin("opener", "open_url", { url });
    return true;
  } catch (error) {
    console.warn("[opener] the browser did not open:", error);
    return false;
  }
}

/** Opens `url`, and where the host could not, tries a new window all the same. */
export async function openExternalUrl(url: string): Promise<void> {
  if (!(await openInBrowser(url))) window.open(url, "_blank", "noopener,noreferrer");
}

/** Opens `url` only when it is an https address; answers whether it did. */
export function openHttpsUrl(url: string | null | undefined): boolean {
  if (!url || !isHttpsUrl(url)) return false;
  void openExternalUrl(url);
  return true;
}

function isHttpsUrl(text: string): boolean {
  try {
    return new URL(text).protocol === "https:";
  } catch {
    return false;
  }
}
