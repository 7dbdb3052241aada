import { describe, expect, it } from "vitest";
import { platformFlagsFor } from "./flags";

const LINUX_WEBKIT =
  "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15";
const WINDOWS_EDGE =
  "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36 Edg/120.0";
const MAC_SAFARI =
  "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_2) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.2 Safari/605.1.15";
const ANDROID =
  "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36";

describe("platformFlagsFor", () => {
  it.each([
    // user agent, mac, windows branch, assistant, system audio, meeting detection
    ["Linux desktop (the desktop app's web view)", LINUX_WEBKIT, false, true, false, true, true],
    ["Windows", WINDOWS_EDGE, false, true, false, true, true],
    ["macOS", MAC_SAFARI, true, false, true, true, true],
    ["Android", ANDROID, false, false, false, false, false],
    ["no browser", null, false, false, false, false, false],
  ])("%s", (_, userAgent, mac, windows, assistant, systemAudio, meetings) => {
    expect(platformFlagsFor(userAgent)).toEqual({
      isMacUserAgent: mac,
      isWindowsUserAgent: windows,
      ASSISTANT_PLATFORM: assistant,
      SYSTEM_AUDIO_PLATFORM: systemAudio,
      MEETING_DETECTION_PLATFORM: meetings,
    });
  });
});
