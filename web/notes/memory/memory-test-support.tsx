// Test support for the memory pages: the frame they need and a probe that exposes the store.
import { format } from "node:util";
import { render } from "@testing-library/react";
import { useLayoutEffect, type ReactNode } from "react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { vi } from "vitest";
import { ToastProvider } from "../../platform/providers/ToastProvider";
import { MemoryStoreProvider, useMemoryStore, type MemoryStore } from "./MemoryStoreProvider";

/** The store as the page last saw it. */
export const storeProbe: { current: MemoryStore | null } = { current: null };

function StoreProbe() {
  const store = useMemoryStore();
  useLayoutEffect(() => {
    storeProbe.current = store;
  }, [store]);
  return null;
}

function WhereAmI() {
  return <p data-testid="location">{useLocation().pathname}</p>;
}

/** Renders `page` at "/memories" inside the store, the toasts and a router. */
export function renderInStore(page: ReactNode) {
  return render(
    <MemoryRouter initialEntries={["/memories"]}>
      <ToastProvider>
        <MemoryStoreProvider requestAccess={async () => true}>
          <StoreProbe />
          <Routes>
            <Route path="/memories" element={page} />
            <Route path="*" element={<WhereAmI />} />
          </Routes>
        </MemoryStoreProvider>
      </ToastProvider>
    </MemoryRouter>,
  );
}

/** Watches every console method; answers a reader of all that was written since, as text. */
export function watchConsole(): () => string {
  const spies = (["log", "info", "warn", "error", "debug", "trace"] as const).map((name) =>
    vi.spyOn(console, name),
  );
  return () => spies.flatMap((spy) => spy.mock.calls.map((call) => format(...call))).join("\n");
}
