// Where deep links come from: the links the process was started with, and the event the host
// sends when the running application receives more.
import { findWindow, getCurrentWindow, invokePlugin, listen, type AppWindow } from "../native";

export const DEEP_LINK_EVENT = "deep-link://new-url";

function textList(value: unknown): string[] | null {
  return Array.isArray(value)
    ? value.filter((item): item is string => typeof item === "string")
    : null;
}

export async function getStartupDeepLinks(): Promise<string[] | null> {
  return textList(await invokePlugin("deep-link", "get_current"));
}

/** Calls `callback` with every list of links that arrives; returns the unsubscribe function. */
export function onDeepLink(callback: (urls: string[]) => void): () => void {
  let subscribed = true;
  let unlisten: (() => void) | null = null;
  listen(DEEP_LINK_EVENT, (event) => {
    const urls = textList(event.payload);
    if (urls) callback(urls);
  })
    .then((stop) => {
      if (subscribed) unlisten = stop;
      else stop();
    })
    .catch((error: unknown) => console.warn("[auth] deep-link listener failed:", error));
  return () => {
    subscribed = false;
    unlisten?.();
  };
}

async function mainWindow(): Promise<AppWindow> {
  const main = await findWindow("main").catch(() => null);
  return main ?? getCurrentWindow();
}

/** Brings the main window to the front; every failure is ignored. */
export async function focusMainWindow(): Promise<void> {
  let target: AppWindow;
  try {
    target = await mainWindow();
  } catch {
    return;
  }
  for (const step of [target.unminimize, target.show, target.setFocus]) {
    await step().catch(() => undefined);
  }
}
