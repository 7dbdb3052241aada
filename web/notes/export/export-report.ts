// What a finished export tells the user: a failure text, or the address of the one page it made.
import { openHttpsUrl } from "../../platform/native/open-external";
import type { ExportOutcome } from "../../account/integrations/notes-export-service";

export const SYNC_FAILED = "Sync failed.";

/** The failure to show for an export outcome, or null when it went through. The text of the
 *  first refused note stands for a push where nothing went through without an overall error. */
export function exportFailureText(outcome: ExportOutcome): string | null {
  if (outcome.error && outcome.succeeded === 0) return outcome.error.message;
  if (outcome.succeeded === 0) return outcome.results[0]?.error || SYNC_FAILED;
  return outcome.error?.message ?? null;
}

/** Opens the page a Notion or Slack export made for its first note, when it is an https
 *  address; answers whether one was opened. Obsidian results are never opened. */
export function openExportedPage(provider: string, outcome: ExportOutcome): boolean {
  if (provider === "obsidian") return false;
  return openHttpsUrl(outcome.results[0]?.url);
}
