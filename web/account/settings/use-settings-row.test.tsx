import { act, renderHook } from "@testing-library/react";
import type { ReactNode } from "react";
import { describe, expect, it, vi } from "vitest";
import { AuthContext, type AuthContextValue } from "../../platform/auth/AuthProvider";
import { storedFlag, useSettingsRow, type StoredRow } from "./use-settings-row";

const reads = vi.hoisted(() => [] as Array<(row: Record<string, unknown> | null) => void>);
vi.mock("../../platform/service", () => ({
  serviceClient: {
    from: () => ({
      select: () => ({
        eq: () => ({
          maybeSingle: () =>
            new Promise((resolve) => reads.push((row) => resolve({ data: row, error: null }))),
        }),
      }),
    }),
  },
}));

const signedIn = { user: { id: "u1" }, loading: false } as unknown as AuthContextValue;
const wrapper = ({ children }: { children: ReactNode }) => (
  <AuthContext.Provider value={signedIn}>{children}</AuthContext.Provider>
);
const fromRow = (row: StoredRow) => ({ on: storedFlag(row, "on", false) });

describe("useSettingsRow", () => {
  it("reads at each opening and drops an answer that arrives after closing", async () => {
    const { result, rerender } = renderHook(({ active }) => useSettingsRow("on", fromRow, active), {
      wrapper,
      initialProps: { active: true },
    });
    await act(async () => reads.shift()!({ on: true }));
    expect(result.current.values).toEqual({ on: true });

    rerender({ active: false });
    rerender({ active: true });
    rerender({ active: false });
    // The first reopening's answer arrives after the dialog closed again: dropped.
    await act(async () => reads.shift()!({ on: false }));
    expect(result.current.values).toEqual({ on: true });

    rerender({ active: true });
    await act(async () => reads.shift()!(null));
    expect(result.current.values).toEqual({ on: false });
  });
});
