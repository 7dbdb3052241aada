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
