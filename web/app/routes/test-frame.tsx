// Test support: the application's routes in a memory router under a chosen sign-in state, with
// the hosted-service reads of the signed-in frame answered locally.
import type { Session, User } from "@supabase/supabase-js";
import { render } from "@testing-library/react";
import { MemoryRouter, useLocation } from "react-router";
import { AuthContext, type AuthContextValue } from "../../platform/auth/AuthProvider";
import { ThemeProvider } from "../../platform/providers/ThemeProvider";
import { ToastProvider } from "../../platform/providers/ToastProvider";
import * as accountPages from "../../account/pages";
import * as notesPages from "../../notes/pages";
import { AppRoutes } from "./AppRoutes";
import { SignedInFrame } from "./RequireAuth";
import { ROUTE_TABLE } from "./route-table";

/** Loads every page's code and the signed-in frame's, so that a test rendered after it waits
 *  for what a page does, not for its module. */
export async function loadAllPages(): Promise<void> {
  await Promise.all(
    [
      ...Object.values(accountPages),
      ...Object.values(notesPages),
      ...ROUTE_TABLE.map((entry) => entry.page),
      SignedInFrame,
    ].map((page) => page.preload()),
  );
}

export const locations: string[] = [];

function LocationProbe() {
  const location = useLocation();
  locations.push(location.pathname);
  return <output data-testid="location">{location.pathname}</output>;
}

export function authState(
  state: "loading" | "signed-out" | "signed-in",
  signOut = async () => undefined,
): AuthContextValue {
  const user = state === "signed-in" ? ({ id: "user-1", email: "ada@example.com" } as User) : null;
  return {
    user,
    session: user ? ({ user } as Session) : null,
    loading: state === "loading",
    signOut,
  };
}

export function routesTree(path: string | string[], auth: AuthContextValue) {
  return (
    <MemoryRouter initialEntries={Array.isArray(path) ? path : [path]}>
      <AuthContext.Provider value={auth}>
        <ThemeProvider>
          <ToastProvider>
            <AppRoutes />
            <LocationProbe />
          </ToastProvider>
        </ThemeProvider>
      </AuthContext.Provider>
    </MemoryRouter>
  );
}

export function renderRoutes(path: string | string[], auth: AuthContextValue) {
  locations.length = 0;
  return render(routesTree(path, auth));
}
