import { afterEach, describe, expect, it } from "vitest";
import { installFakeBridge, removeFakeBridge } from "../../platform/native/testing";
import { audioFileBaseName, saveAudioToFile } from "./save-audio";

afterEach(removeFakeBridge);

describe("audioFileBaseName", () => {
  it.each([
    [null, "recording"],
    [undefined, "recording"],
    ["", "recording"],
    ['  /\\:?%*|"<>  ', "recording"],
    ["Weekly sync: Q3/Q4?", "Weekly sync  Q3 Q4"],
    ["  Standup  ", "Standup"],
    ["a".repeat(100), "a".repeat(80)],
    [` ${"b".repeat(79)}*c${"d".repeat(20)}`, `${"b".repeat(79)} `],
  ])("%j gives %j", (title, expected) => {
    expect(audioFileBaseName(title)).toBe(expected);
  });
});

describe("saveAudioToFile", () => {
  const dialog = "plugin:dialog|save";
  const bytes = Uint8Array.from([0, 1, 254, 255]);

  it("asks for an .ogg path, then saves the bytes there as numbers", async () => {
    const bridge = installFakeBridge()
      .handle(dialog, () => "/home/ada/Standup.ogg")
      .handle("save_bytes_to_file", () => null);
    expect(await saveAudioToFile(bytes, "Standup")).toBe(true);
    expect(bridge.calls).toEqual([
      {
        cmd: dialog,
        args: {
          options: {
            title: "Save audio",
            defaultPath: "Standup.ogg",
            filters: [{ name: "Audio", extensions: ["ogg"] }],
          },
        },
      },
      {
        cmd: "save_bytes_to_file",
        args: { path: "/home/ada/Standup.ogg", bytes: [0, 1, 254, 255] },
      },
    ]);
  });

  it("resolves false and saves nothing when the dialog is cancelled", async () => {
    const bridge = installFakeBridge().handle(dialog, () => null);
    expect(await saveAudioToFile(bytes, "x")).toBe(false);
    expect(bridge.argsOf("save_bytes_to_file")).toEqual([]);
  });

  it("passes a refused write's error text on", async () => {
    installFakeBridge()
      .handle(dialog, () => "/root/x.ogg")
      .handle("save_bytes_to_file", () => {
        throw "Permission denied";
      });
    await expect(saveAudioToFile(bytes, "x")).rejects.toBe("Permission denied");
  });
});
