import { afterEach, describe, expect, it } from "vitest";
import { BridgeUnavailableError } from "../platform/native";
import { installFakeBridge, removeFakeBridge } from "../platform/native/testing";
import { checkForUpdate } from "./updater";

afterEach(() => removeFakeBridge());

/** A check whose updater fails with `failure`. */
function failingCheck(failure: unknown) {
  installFakeBridge().handle("plugin:updater|check", () => {
    throw failure;
  });
  return checkForUpdate();
}

describe("checkForUpdate outside the desktop app", () => {
  it("finds no update without a bridge", async () => {
    expect(await checkForUpdate()).toBeNull();
  });

  it.each([
    ["the bridge's own error", new BridgeUnavailableError()],
    ["the IPC channel named", new Error("IPC channel closed")],
    ["the bridge object named", "window.__VELKA_BRIDGE__ is undefined"],
    ["the bridge's text from another window", "This page is not running in the desktop app"],
    ["any letter case, words between", new Error("NOT started inside the Desktop App")],
  ])("finds no update for %s", async (_, failure) => {
    expect(await failingCheck(failure)).toBeNull();
  });

  it.each([
    ["a signature failure", "Signature not valid"],
    ["the framework named before the not", "desktop app is not responding"],
    ["a network failure", new Error("Could not reach the update server")],
  ])("passes on %s", async (_, failure) => {
    await expect(failingCheck(failure)).rejects.toBe(failure);
  });
});
