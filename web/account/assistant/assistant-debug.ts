// The assistant's debug switch: local-storage key "velka_assistant_debug" set to "1", off by
// default. Log lines show on-screen texts only while it is on.
import { readLocalStorage } from "../../platform/storage";

export const ASSISTANT_DEBUG_KEY = "velka_assistant_debug";

export function isAssistantDebug(): boolean {
  return readLocalStorage(ASSISTANT_DEBUG_KEY) === "1";
}

/** An on-screen text for a log line: "-" when absent; with the switch off only its length. */
export function loggedText(value: string | null | undefined): string {
  if (value == null || value === "") return "-";
  return isAssistantDebug() ? value : `<${value.length} chars>`;
}
