// Local-storage keys shared by the windows, and a reader that treats storage errors as no value.

export const THEME_STORAGE_KEY = "velka_theme_mode";
export const LANGUAGE_STORAGE_KEY = "velka_system_language";

export function readLocalStorage(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

/** Stores `value` under `key`; a refused write is ignored. */
export function writeLocalStorage(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // A full or disabled storage keeps nothing.
  }
}

/** Removes `key`; a refused removal is ignored. */
export function removeLocalStorage(key: string): void {
  try {
    window.localStorage.removeItem(key);
  } catch {
    // A disabled storage has nothing to remove.
  }
}
