// The host's file dialogs (its dialog plug-in).
import { invokePlugin } from "./commands";

export interface DialogFilter {
  name: string;
  /** Without the dot. */
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  multiple?: boolean;
  directory?: boolean;
  defaultPath?: string;
  filters?: DialogFilter[];
}

/** Lets the user pick: the chosen path (a list when `multiple`), or null when cancelled. */
export function openFileDialog(options: OpenDialogOptions): Promise<string | string[] | null> {
  return invokePlugin<string | string[] | null>("dialog", "open", { options });
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

/** Asks where to save: the chosen path, or null when cancelled. */
export function saveFileDialog(options: SaveDialogOptions): Promise<string | null> {
  return invokePlugin<string | null>("dialog", "save", { options });
}
