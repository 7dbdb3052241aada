// The desktop framework's updater, app and process plug-ins, as the update flow uses them.
import { BridgeUnavailableError, getVersion, invokePlugin, listen } from "../platform/native";

/** What the updater sends the calling page while it downloads a package. */
export const DOWNLOAD_PROGRESS_EVENT = "updater://download-progress";

export interface UpdateInfo {
  version: string;
  currentVersion: string;
  notes: string | null;
  date: string | null;
  /** The updater's own record of the update, for downloading and installing it. */
  handle: unknown;
}

export interface UpdateProgress {
  downloaded: number;
  /** 0 while no length was announced. */
  contentLength: number;
  /** 0 while no length is known, 1 when finished. */
  fraction: number;
}

type DownloadEvent =
  | { event: "Started"; data?: { contentLength?: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

/** The running version, or "dev" when it cannot be read. */
export async function getAppVersion(): Promise<string> {
  try {
    return await getVersion();
  } catch {
    return "dev";
  }
}

/** "not" and, somewhere after it, the framework's name: "... not running in the desktop app". */
const NOT_IN_DESKTOP_APP = /not.*desktop app/s;

/** Whether a failure shows that the page runs outside the desktop app: the bridge is missing, or
 *  the message (in any letter case) names the IPC channel or the bridge object, or says so. */
function isOutsideDesktop(error: unknown): boolean {
  if (error instanceof BridgeUnavailableError) return true;
  const message = (error instanceof Error ? error.message : String(error)).toLowerCase();
  return (
    message.includes("ipc") ||
    message.includes("__velka_bridge__") ||
    NOT_IN_DESKTOP_APP.test(message)
  );
}

function textOrNull(value: unknown): string | null {
  return typeof value === "string" && value !== "" ? value : null;
}

/** The update the updater found, or null; outside the desktop app there is never one. */
export async function checkForUpdate(): Promise<UpdateInfo | null> {
  let answer: unknown;
  try {
    answer = await invokePlugin("updater", "check");
  } catch (error) {
    if (isOutsideDesktop(error)) return null;
    throw error;
  }
  if (typeof answer !== "object" || answer === null) return null;
  const found = answer as Record<string, unknown>;
  return {
    version: String(found.version ?? ""),
    currentVersion: String(found.currentVersion ?? ""),
    notes: textOrNull(found.body ?? found.notes),
    date: textOrNull(found.date),
    handle: answer,
  };
}

/** Turns the updater's download events into progress values. */
function progressReader(report: (progress: UpdateProgress) => void) {
  let downloaded = 0;
  let contentLength = 0;
  return (event: DownloadEvent) => {
    switch (event.event) {
      case "Started":
        downloaded = 0;
        contentLength = event.data?.contentLength ?? 0;
        report({ downloaded: 0, contentLength, fraction: 0 });
        break;
      case "Progress":
        downloaded += event.data.chunkLength;
        report({
          downloaded,
          contentLength,
          fraction: contentLength > 0 ? downloaded / contentLength : 0,
        });
        break;
      case "Finished":
        report({ downloaded: contentLength, contentLength, fraction: 1 });
        break;
    }
  };
}

/** Downloads the update the last check found, verifies its signature and installs it, reporting
 *  the download's progress. */
export async function downloadAndInstallUpdate(
  onProgress: (progress: UpdateProgress) => void,
): Promise<void> {
  const read = progressReader(onProgress);
  const unlisten = await listen<DownloadEvent>(DOWNLOAD_PROGRESS_EVENT, (event) =>
    read(event.payload),
  );
  try {
    await invokePlugin("updater", "download_and_install");
  } finally {
    unlisten();
  }
}

/** Starts the application anew; on success this page ends with it. */
export async function relaunchApp(): Promise<void> {
  await invokePlugin("process", "restart");
}
