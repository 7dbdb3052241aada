// Test helpers: an auth context with a chosen user, and a controllable dark-mode media query.
import type { User } from "@supabase/supabase-js";
import type { ReactNode } from "react";
import { vi } from "vitest";
import { AuthContext } from "../auth/AuthProvider";

export function signedInAs(id: string | null) {
  const user = id === null ? null : ({ id, email: `${id}@example.com` } as User);
  return function WithAuth({ children }: { children: ReactNode }) {
    return (
      <AuthContext.Provider
        value={{ user, session: null, loading: false, signOut: async () => undefined }}
      >
        {children}
      </AuthContext.Provider>
    );
  };
}

/** Installs window.matchMedia whose "(prefers-color-scheme: dark)" answer the test switches. */
export function fakeSystemScheme(dark: boolean) {
  const listeners = new Set<(event: MediaQueryListEvent) => void>();
  const query = {
    get matches() {
      return dark;
    },
    media: "(prefers-color-scheme: dark)",
    addEventListener: (_: string, listener: (event: MediaQueryListEvent) => void) =>
      listeners.add(listener),
    removeEventListener: (_: string, listener: (event: MediaQueryListEvent) => void) =>
      listeners.delete(listener),
  };
  vi.stubGlobal("matchMedia", () => query);
  return {
    set(next: boolean) {
      dark = next;
      for (const listener of listeners) listener({ matches: next } as MediaQueryListEvent);
    },
  };
}
