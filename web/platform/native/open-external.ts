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
