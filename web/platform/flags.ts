// Platform flags, read once from the user agent. Linux desktops take the branch of Windows: the
// desktop app behaves there as it does on Windows, and the macOS-only features stay dormant.

export interface PlatformFlags {
  isMacUserAgent: boolean;
  /** True on Windows and on Linux desktops. */
  isWindowsUserAgent: boolean;
  ASSISTANT_PLATFORM: boolean;
  SYSTEM_AUDIO_PLATFORM: boolean;
  MEETING_DETECTION_PLATFORM: boolean;
}

export function platformFlagsFor(userAgent: string | null): PlatformFlags {
  const text = (userAgent ?? "").toLowerCase();
  const mentions = (word: string) => text.includes(word.toLowerCase());
  const windowsFamily = mentions("Windows") || (mentions("Linux") && !mentions("Android"));
  const mac = (mentions("Mac") || mentions("iPhone") || mentions("iPad")) && !windowsFamily;
  return {
    isMacUserAgent: mac,
    isWindowsUserAgent: windowsFamily,
    ASSISTANT_PLATFORM: mac,
    SYSTEM_AUDIO_PLATFORM: mac || windowsFamily,
    MEETING_DETECTION_PLATFORM: mac || windowsFamily,
  };
}

export const {
  isMacUserAgent,
  isWindowsUserAgent,
  ASSISTANT_PLATFORM,
  SYSTEM_AUDIO_PLATFORM,
  MEETING_DETECTION_PLATFORM,
} = platformFlagsFor(typeof navigator === "undefined" ? null : navigator.userAgent);
