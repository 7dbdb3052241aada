// Opens an address in the default browser through the host's URL opener; where that fails (or
// outside the desktop app), in a new browser window with no opener.
import { invokePlugin } from "./commands";

export async function openExternalUrl(url: string): Promise<void> {
  try {
    await invokePlugin("opener", "open_url", { url });
  } catch {
    window.open(url, "_blank", "noopener,noreferrer");
  }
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
