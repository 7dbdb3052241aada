import { act, renderHook, waitFor } from "@testing-library/react";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Standin } from "../../../tools/service-standin";
import { PASSWORD, startPageStandin, stopPageStandin } from "../../platform/service/page-standin";

let standin: Standin;

beforeAll(async () => {
  standin = await startPageStandin();
});
afterAll(() => stopPageStandin(standin));

beforeEach(() => {
  standin.control.reset();
  vi.resetModules();
});

async function signIn(email: string, canUseMemory = false) {
  const { id } = standin.control.addUser({ email, password: PASSWORD, canUseMemory });
  const { serviceClient } = await import("../../platform/service/client");
  await serviceClient.auth.signInWithPassword({ email, password: PASSWORD });
  return id;
}

describe("the sidebar's questions to the service", () => {
  it("offers the device shop only to an account without devices, counting its own rows only", async () => {
    const other = standin.control.addUser({ email: "bob@example.com", password: PASSWORD });
    standin.control.insertRows("devices", [{ user_id: other.id, name: "Bob's recorder" }]);
    const id = await signIn("ada@example.com");
    const { useDeviceShopEntry } = await import("./use-device-shop-entry");
    const first = renderHook(() => useDeviceShopEntry(id));
    await waitFor(() => expect(first.result.current).toBe(true));
    first.unmount();

    standin.control.insertRows("devices", [{ user_id: id, name: "Ada's recorder" }]);
    const second = renderHook(() => useDeviceShopEntry(id));
    const counts = () => standin.control.requests().filter((request) => request.method === "HEAD");
    await waitFor(() => expect(counts()).toHaveLength(2));
    await act(() => new Promise((resolve) => setTimeout(resolve, 20)));
    expect(second.result.current).toBe(false);
  });

  it("hides the device shop when the count fails", async () => {
    const id = await signIn("ada@example.com");
    standin.control.injectFault({ match: "/rest/v1/devices", status: 500 });
    const { useDeviceShopEntry } = await import("./use-device-shop-entry");
    const { result } = renderHook(() => useDeviceShopEntry(id));
    await waitFor(() => expect(standin.control.requests()).toHaveLength(2));
    await act(() => new Promise((resolve) => setTimeout(resolve, 20)));
    expect(result.current).toBe(false);
  });

  it.each([true, false])("reads memory access %s from the memory function", async (allowed) => {
    await signIn("ada@example.com", allowed);
    const { fetchMemoryAccess } = await import("../../notes/memory/memory-access");
    expect(await fetchMemoryAccess()).toBe(allowed);
  });
});
