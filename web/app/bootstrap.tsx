import { StrictMode } from "react";
import type { Root } from "react-dom/client";
import { BrowserRouter } from "react-router";
import {
  applyStoredLanguage,
  applyStoredTheme,
  prepareOverlayDocument,
} from "../platform/windows/overlay-document";
import { findOverlayPage, loadMainApp } from "./window-switch";

/** Mounts the page the window's "velka-window" value selects. An overlay applies the theme and
 *  language the main window stored and loads only its own page module; the main window's
 *  providers apply theme and language themselves. */
export async function bootstrapWindow(root: Root, windowParam: string | null): Promise<void> {
  const overlay = findOverlayPage(windowParam);
  if (overlay) {
    applyStoredTheme();
    applyStoredLanguage();
    prepareOverlayDocument(overlay.lockViewport ? { lockViewport: true } : undefined);
    const { default: Page } = await overlay.load();
    root.render(
      <StrictMode>
        <Page />
      </StrictMode>,
    );
    return;
  }
  const { default: App } = await loadMainApp();
  root.render(
    <StrictMode>
      <BrowserRouter>
        <App />
      </BrowserRouter>
    </StrictMode>,
  );
}
