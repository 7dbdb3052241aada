import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Standin } from "../../tools/service-standin";
import {
  resetWithUser,
  signInPageClient,
  startPageStandin,
  stopPageStandin,
} from "../platform/service/page-standin";

let standin: Standin;
let userId: string;

beforeAll(async () => {
  standin = await startPageStandin();
});
afterAll(() => stopPageStandin(standin));

beforeEach(() => {
  userId = resetWithUser(standin);
});

async function signedIn() {
  await signInPageClient();
  return import("./user-settings");
}

describe("getUserSettings", () => {
  it("answers the defaults without a user or without a row", async () => {
    const { getUserSettings, DEFAULT_USER_SETTINGS } = await import("./user-settings");
    expect(await getUserSettings()).toEqual(DEFAULT_USER_SETTINGS);
    expect(standin.control.requests()).toEqual([]);
    const { getUserSettings: signedInRead } = await signedIn();
    const settings = await signedInRead();
    expect(settings).toMatchObject({
      systemLanguage: "system",
      summaryLanguage: "Auto",
      brimwatchEnabled: false,
    });
  });

  it("maps the row: empty texts fall back only for models and languages", async () => {
    standin.control.insertRows("user_settings", [
      {
        user_id: userId,
        chat_model: "",
        display_name: "",
        auto_transcribe: false,
        audio_storage_mode: null,
        brimwatch_enabled: true,
        system_language: "",
        vocabulary: "Velka, QM",
      },
    ]);
    const { getUserSettings } = await signedIn();
    expect(await getUserSettings()).toEqual({
      autoTranscribe: false,
      audioStorageMode: "cloud_and_local",
      displayName: "",
      username: null,
      chatModel: "auto",
      summaryModel: "auto",
      summaryLanguage: "Auto",
      systemLanguage: "system",
      defaultTaskProvider: null,
      vocabulary: "Velka, QM",
      autoShareMeetingNotes: false,
      brimwatchEnabled: true,
    });
  });

  it("answers a fresh copy of the defaults when the read fails, and logs it", async () => {
    const { getUserSettings } = await signedIn();
    standin.control.injectFault({
      match: "/rest/v1/user_settings",
      status: 500,
      body: { message: "boom" },
    });
    const first = await getUserSettings();
    first.chatModel = "changed";
    expect(console.warn).toHaveBeenCalledWith("[user-settings] getUserSettings failed:", "boom");
    expect((await getUserSettings()).chatModel).toBe("auto");
  });
});

describe("getAudioStorageMode", () => {
  it("answers cloud_and_local without a request when nobody is signed in", async () => {
    const { getAudioStorageMode } = await import("./user-settings");
    expect(await getAudioStorageMode()).toBe("cloud_and_local");
    expect(standin.control.requests()).toEqual([]);
  });

  it.each([
    ["a stored mode", "cloud_only", "cloud_only"],
    ["a null mode", null, "cloud_and_local"],
    ["a mode outside the four", "tape", "cloud_and_local"],
  ])("reads %s of the user's row", async (_, stored, expected) => {
    standin.control.insertRows("user_settings", [{ user_id: userId, audio_storage_mode: stored }]);
    const { getAudioStorageMode } = await signedIn();
    expect(await getAudioStorageMode()).toBe(expected);
  });

  it("answers cloud_and_local silently when the service refuses the read", async () => {
    standin.control.insertRows("user_settings", [{ user_id: userId, audio_storage_mode: "none" }]);
    const { getAudioStorageMode } = await signedIn();
    standin.control.injectFault({ match: "/rest/v1/user_settings", status: 500 });
    expect(await getAudioStorageMode()).toBe("cloud_and_local");
    expect(console.warn).not.toHaveBeenCalledWith(
      "[user-settings] getAudioStorageMode failed:",
      expect.anything(),
    );
    // Nothing is cached: the next call reads the row again.
    expect(await getAudioStorageMode()).toBe("none");
  });
});

describe("mode predicates", () => {
  it("tell which modes keep the device's copy and which keep no cloud copy", async () => {
    const { AUDIO_STORAGE_MODES, isDeviceOnlyMode, keepsLocalCopy } =
      await import("./user-settings");
    expect(
      AUDIO_STORAGE_MODES.map((mode) => [mode, keepsLocalCopy(mode), isDeviceOnlyMode(mode)]),
    ).toEqual([
      ["cloud_and_local", true, false],
      ["cloud_only", false, false],
      ["local_only", true, true],
      ["none", false, true],
    ]);
  });
});

describe("updateUserSettings", () => {
  const stored = { default_task_provider: "todoist", vocabulary: "Velka" };

  it.each([
    ["null clears a column", { defaultTaskProvider: null }, { default_task_provider: null }],
    [
      "undefined leaves a column",
      { defaultTaskProvider: undefined, vocabulary: "QM" },
      { vocabulary: "QM" },
    ],
    ["an empty patch still writes the owner and the time", {}, {}],
  ])("%s", async (_, patch, written) => {
    standin.control.insertRows("user_settings", [{ user_id: userId, ...stored }]);
    const { updateUserSettings } = await signedIn();
    standin.control.clearRequests();
    expect(await updateUserSettings(patch)).toEqual({ error: null });
    const [write] = standin.control.requests().filter((r) => r.method === "POST");
    expect(write.query).toContain("on_conflict=user_id");
    const body = write.body as Record<string, unknown>;
    expect(body).toEqual({ ...written, user_id: userId, updated_at: expect.any(String) });
    expect(Number.isNaN(Date.parse(String(body.updated_at)))).toBe(false);
    const [row] = standin.control.rows("user_settings");
    expect(row).toMatchObject({ ...stored, ...written });
  });

  it("creates a missing row with the table's defaults besides the patch", async () => {
    const { updateUserSettings } = await signedIn();
    expect(await updateUserSettings({ chatModel: "gpt" })).toEqual({ error: null });
    expect(standin.control.rows("user_settings")).toEqual([
      expect.objectContaining({ chat_model: "gpt", auto_transcribe: true, display_name: null }),
    ]);
  });

  it("answers the service's error, and Not authenticated without a request", async () => {
    const { updateUserSettings } = await import("./user-settings");
    expect(await updateUserSettings({ vocabulary: "x" })).toEqual({
      error: { message: "Not authenticated" },
    });
    expect(standin.control.requests()).toEqual([]);
    const { updateUserSettings: signedInUpdate } = await signedIn();
    standin.control.injectFault({
      match: "/rest/v1/user_settings",
      status: 500,
      body: { message: "boom" },
    });
    expect((await signedInUpdate({ vocabulary: "x" })).error).toMatchObject({ message: "boom" });
  });
});
