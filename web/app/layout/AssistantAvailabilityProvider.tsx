// Whether the assistant is switched on for the signed-in user: never on platforms without the
// assistant; elsewhere read from the user's settings and read again on focus, on visibility, on
// sign-in and token refresh, and every 30 s.
import { createContext, useContext, useEffect, useState, type ReactNode } from "react";
import { getUserSettings } from "../../account/user-settings";
import { ASSISTANT_PLATFORM } from "../../platform/flags";
import { serviceClient } from "../../platform/service/client";

export const ASSISTANT_RECHECK_MS = 30_000;

const AssistantAvailabilityContext = createContext<boolean | null | undefined>(undefined);

export function AssistantAvailabilityProvider({ children }: { children: ReactNode }) {
  const [enabled, setEnabled] = useState<boolean | null>(ASSISTANT_PLATFORM ? null : false);

  useEffect(() => {
    if (!ASSISTANT_PLATFORM) return;
    let mounted = true;
    const evaluate = () => {
      getUserSettings()
        .then((settings) => mounted && setEnabled(settings.brimwatchEnabled))
        .catch(() => mounted && setEnabled(false));
    };
    const onVisibility = () => {
      if (document.visibilityState === "visible") evaluate();
    };
    evaluate();
    window.addEventListener("focus", evaluate);
    document.addEventListener("visibilitychange", onVisibility);
    // Reading the session inside the client's callback would wait on the client's own lock.
    const { data } = serviceClient.auth.onAuthStateChange((event) => {
      if (event === "SIGNED_IN" || event === "TOKEN_REFRESHED") setTimeout(evaluate, 0);
    });
    const timer = setInterval(evaluate, ASSISTANT_RECHECK_MS);
    return () => {
      mounted = false;
      window.removeEventListener("focus", evaluate);
      document.removeEventListener("visibilitychange", onVisibility);
      data.subscription.unsubscribe();
      clearInterval(timer);
    };
  }, []);

  return (
    <AssistantAvailabilityContext.Provider value={enabled}>
      {children}
    </AssistantAvailabilityContext.Provider>
  );
}

/** Null until read, then whether the assistant is on. */
export function useAssistantAvailability(): boolean | null {
  const enabled = useContext(AssistantAvailabilityContext);
  if (enabled === undefined) {
    throw new Error("useAssistantAvailability must be used within AssistantAvailabilityProvider");
  }
  return enabled;
}
