import { act, renderHook } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { MemoryStoreProvider, useMemoryStore } from "./MemoryStoreProvider";

function renderStore(requestAccess: () => Promise<boolean>) {
  return renderHook(() => useMemoryStore(), {
    wrapper: ({ children }: { children: ReactNode }) => (
      <MemoryStoreProvider requestAccess={requestAccess}>{children}</MemoryStoreProvider>
    ),
  });
}

afterEach(() => {
  vi.useRealTimers();
});

describe("memory access", () => {
  it("asks once per 300 s unless forced, and never twice at the same time", async () => {
    vi.useFakeTimers();
    const requestAccess = vi.fn(async () => true);
    const { result } = renderStore(requestAccess);
    expect(result.current.canUseMemory).toBeNull();
    await act(() => Promise.all([result.current.loadAccess(), result.current.loadAccess()]));
    expect(result.current.canUseMemory).toBe(true);
    expect(requestAccess).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(299_000);
    await act(() => result.current.loadAccess());
    expect(requestAccess).toHaveBeenCalledTimes(1);
    await act(() => result.current.loadAccess(true));
    expect(requestAccess).toHaveBeenCalledTimes(2);
    vi.advanceTimersByTime(300_000);
    await act(() => result.current.loadAccess());
    expect(requestAccess).toHaveBeenCalledTimes(3);
  });

  it("keeps the previous answer when a request fails, or answers false when there was none", async () => {
    const requestAccess = vi
      .fn<() => Promise<boolean>>()
      .mockRejectedValueOnce(new Error("offline"));
    const { result } = renderStore(requestAccess);
    await act(() => result.current.loadAccess());
    expect(result.current.canUseMemory).toBe(false);
    requestAccess.mockResolvedValueOnce(true);
    await act(() => result.current.loadAccess());
    expect(result.current.canUseMemory).toBe(true);
    requestAccess.mockRejectedValueOnce(new Error("offline"));
    await act(() => result.current.loadAccess(true));
    expect(result.current.canUseMemory).toBe(true);
  });

  it("throws outside its provider", () => {
    expect(() => renderHook(() => useMemoryStore())).toThrow(
      "useMemoryStore must be used within MemoryStoreProvider",
    );
  });
});
