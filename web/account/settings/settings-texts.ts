// The settings page's pure parts: the username rule, the storage modes' texts and the About
// card's version line.
import type { UpdaterState } from "../../recording/UpdaterProvider";
import type { AudioStorageMode } from "../user-settings";

export const USERNAME_MAX_LENGTH = 24;
export const GLOSSARY_MAX_LENGTH = 600;

/** Lower case; only a-z, digits, ".", "_" and "-"; at most 24 characters. */
export function normalizeUsername(text: string): string {
  return text
    .toLowerCase()
    .replace(/[^a-z0-9._-]/g, "")
    .slice(0, USERNAME_MAX_LENGTH);
}

/** The dialog's text for a refused username save. */
export function usernameSaveError(error: { code?: string; message?: string }): string {
  const message = error.message ?? "";
  if (error.code === "23505" || /duplicate|unique/i.test(message)) {
    return "That username is already taken. Try another.";
  }
  return message || "Failed to save username.";
}

export const STORAGE_MODE_OPTIONS: Record<AudioStorageMode, { title: string; subtitle: string }> = {
  cloud_and_local: {
    title: "Cloud and Device",
    subtitle: "Keep a copy in both cloud and on device. Best for backup.",
  },
  cloud_only: {
    title: "Cloud only",
    subtitle: "Keep audio in the cloud. Saves local storage. Access on any device.",
  },
  local_only: {
    title: "Device Only",
    subtitle: "Keep audio on device. Remove from cloud after transcription.",
  },
  none: {
    title: "Privacy Mode",
    subtitle: "Never retain audio. Audio is discarded after transcription.",
  },
};

export const DEVICE_ONLY_SWITCH_TEXT: Record<"local_only" | "none", string> = {
  local_only:
    "New recordings will be transcribed, then the cloud copy is removed. The audio stays only on this device.",
  none: "New recordings will be transcribed, then both the cloud and on-device copies are deleted. Only the transcript is kept.",
};

/** The About card's version line for the updater's state. */
export function versionLine(
  updater: Pick<UpdaterState, "version" | "status" | "update" | "progress">,
): string {
  const next = updater.update?.version ?? "";
  switch (updater.status) {
    case "available":
      return `Version ${updater.version} — update to ${next} available`;
    case "downloading":
      return `Downloading ${next}… ${Math.round((updater.progress?.fraction ?? 0) * 100)}%`;
    case "ready":
      return `Version ${next} installed — restart to apply`;
    case "uptodate":
      return `Version ${updater.version} — you're up to date`;
    default:
      return `Version ${updater.version}`;
  }
}

/** The About card's title: the desktop system the app runs on. */
export function aboutTitle(userAgent: string): string {
  if (/Windows/i.test(userAgent)) return "Velka for Windows";
  if (/Linux/i.test(userAgent) && !/Android/i.test(userAgent)) return "Velka for Linux";
  if (/Mac|iPhone|iPad/i.test(userAgent)) return "Velka for Mac";
  return "Velka for Windows";
}
