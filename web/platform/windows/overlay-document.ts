// Document preparation for overlay windows, and the two marks that select the colour scheme.
import { LANGUAGE_STORAGE_KEY, readLocalStorage, THEME_STORAGE_KEY } from "../storage";

export const OVERLAY_CLASS = "velka-overlay-window";
const DARK_QUERY = "(prefers-color-scheme: dark)";

export interface OverlayDocumentOptions {
  lockViewport?: boolean;
}

/** Makes the document transparent (and, with lockViewport, pinned to the window). */
export function prepareOverlayDocument({
  lockViewport = false,
}: OverlayDocumentOptions = {}): void {
  const html = document.documentElement;
  html.classList.add(OVERLAY_CLASS);
  for (const element of [html, document.body]) {
    element.style.background = "transparent";
    element.style.backgroundColor = "transparent";
    if (lockViewport) {
      element.style.margin = "0";
      element.style.padding = "0";
      element.style.width = "100%";
      element.style.height = "100%";
      element.style.overflow = "hidden";
      element.style.overscrollBehavior = "none";
    }
  }
  const root = document.getElementById("root");
  if (root) {
    root.style.background = "transparent";
    root.style.backgroundColor = "transparent";
  }
}

/** Sets the class "dark" and data-velka-theme together: they must always agree. */
export function setDocumentScheme(dark: boolean): void {
  const html = document.documentElement;
  html.classList.toggle("dark", dark);
  html.setAttribute("data-velka-theme", dark ? "dark" : "light");
}

/** Applies the theme the main window last stored; in "system" mode follows the OS from now on. */
export function applyStoredTheme(): void {
  const stored = readLocalStorage(THEME_STORAGE_KEY);
  const mode = stored === "light" || stored === "dark" ? stored : "system";
  if (mode !== "system") {
    setDocumentScheme(mode === "dark");
    return;
  }
  const query = typeof window.matchMedia === "function" ? window.matchMedia(DARK_QUERY) : null;
  setDocumentScheme(query?.matches ?? false);
  query?.addEventListener("change", (event) => setDocumentScheme(event.matches));
}

/** Sets the document's language attribute to the stored choice, unless it is "system". */
export function applyStoredLanguage(): void {
  const stored = readLocalStorage(LANGUAGE_STORAGE_KEY);
  if (stored && stored !== "system") document.documentElement.lang = stored;
}
