// The desktop framework's updater and app plug-ins, as the update check uses them.
import { BridgeUnavailableError, getVersion, invokePlugin } from "../platform/native";

export interface UpdateInfo {
  version: string;
  currentVersion: string;
  notes: string | null;
  date: string | null;
  /** The updater's own record of the update, for downloading and installing it. */
  handle: unknown;
}

/** The running version, or "dev" when it cannot be read. */
export async function getAppVersion(): Promise<string> {
  try {
    return await getVersion();
  } catch {
    return "dev";
  }
}

function isOutsideDesktop(error: unknown): boolean {
  if (error instanceof BridgeUnavailableError) return true;
  const message = (error instanceof Error ? error.message : String(error)).toLowerCase();
  return message.includes("ipc") || message.includes("__velka_bridge__");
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
