// The sign-in session of the main window: follows the service client's session, hands it to every
// page, signs out, and receives the window's deep links.
import type { Session, User } from "@supabase/supabase-js";
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useState,
  type ReactNode,
} from "react";
import { keptSession, serviceClient } from "../service/client";
import { startDeepLinkIntake } from "./deep-link-intake";
import { clearListSnapshots } from "./list-snapshots";

export interface AuthContextValue {
  user: User | null;
  session: Session | null;
  /** True until the client has reported the session state once. */
  loading: boolean;
  signOut: () => Promise<void>;
}

export const AuthContext = createContext<AuthContextValue>({
  user: null,
  session: null,
  loading: true,
  signOut: async () => undefined,
});

interface SessionState {
  session: Session | null;
  loading: boolean;
}

export function AuthProvider({ children }: { children: ReactNode }) {
  const [state, setState] = useState<SessionState>({ session: null, loading: true });

  useEffect(() => {
    let userId: string | null = null;
    const { data } = serviceClient.auth.onAuthStateChange((event, reported) => {
      // A restore that could not reach the service reports no session but keeps the stored one:
      // the user stays signed in while the client retries.
      const session = reported ?? (event === "INITIAL_SESSION" ? keptSession() : null);
      // A session that ends or changes hands by any road (sign-out, a refused refresh) takes
      // the previous user's list snapshots with it.
      const nextUserId = session?.user.id ?? null;
      if (userId !== null && nextUserId !== userId) clearListSnapshots();
      userId = nextUserId;
      setState({ session, loading: false });
    });
    return () => data.subscription.unsubscribe();
  }, []);

  useEffect(() => startDeepLinkIntake(), []);

  const signOut = useCallback(async () => {
    clearListSnapshots();
    const { error } = await serviceClient.auth.signOut();
    if (error) console.error("[auth] sign-out failed:", error);
  }, []);

  const value = useMemo<AuthContextValue>(
    () => ({
      session: state.session,
      user: state.session?.user ?? null,
      loading: state.loading,
      signOut,
    }),
    [state, signOut],
  );
  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

export function useAuth(): AuthContextValue {
  return useContext(AuthContext);
}
