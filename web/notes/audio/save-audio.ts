// Saving a note's audio to a file the user picks.
import { invoke, saveFileDialog } from "../../platform/native";

const FORBIDDEN_IN_FILE_NAMES = /[/\\:?%*|"<>]/g;
const MAX_BASE_NAME_LENGTH = 80;

/** A file base name from a note title: forbidden characters blanked, trimmed, at most 80
 *  characters; "recording" when nothing is left. */
export function audioFileBaseName(title: string | null | undefined): string {
  const cleaned = (title ?? "")
    .replace(FORBIDDEN_IN_FILE_NAMES, " ")
    .trim()
    .slice(0, MAX_BASE_NAME_LENGTH);
  return cleaned || "recording";
}

/** Asks where to save `bytes` as "<baseName>.ogg" and writes them there; false when the user
 *  cancels. A refused write rejects with the host's error text. */
export async function saveAudioToFile(bytes: Uint8Array, baseName: string): Promise<boolean> {
  const path = await saveFileDialog({
    title: "Save audio",
    defaultPath: `${baseName}.ogg`,
    filters: [{ name: "Audio", extensions: ["ogg"] }],
  });
  if (!path) return false;
  await invoke("save_bytes_to_file", { path, bytes: Array.from(bytes) });
  return true;
}
