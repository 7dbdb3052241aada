import { render, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { installFakeBridge, removeFakeBridge } from "../platform/native/testing";
import { PermissionBootstrap } from "./PermissionBootstrap";

function bootstrapWith(status: () => unknown) {
  const bridge = installFakeBridge({
    commands: {
      microphone_permission_status: status,
      request_microphone_permission: () => null,
      request_system_audio_permission: () => true,
    },
  });
  render(<PermissionBootstrap />);
  return bridge;
}

afterEach(() => removeFakeBridge());

describe("PermissionBootstrap on this platform", () => {
  it("asks for the microphone when the system has not asked yet, and never for system audio", async () => {
    const bridge = bootstrapWith(() => 0);
    await waitFor(() => expect(bridge.argsOf("request_microphone_permission")).toHaveLength(1));
    expect(bridge.argsOf("request_system_audio_permission")).toHaveLength(0);
    expect(localStorage.getItem("velka_sysaudio_login_prompted")).toBeNull();
  });

  it.each([
    ["granted", () => 3],
    [
      "unreadable",
      () => {
        throw "no status";
      },
    ],
  ])("asks nothing when the status is %s", async (_case, status) => {
    const bridge = bootstrapWith(status);
    await waitFor(() => expect(bridge.argsOf("microphone_permission_status")).toHaveLength(1));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(bridge.argsOf("request_microphone_permission")).toHaveLength(0);
  });
});
