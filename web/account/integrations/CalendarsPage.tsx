// "/calendars": the user's Google and Outlook calendar connections, connecting one through the
// browser sign-in and disconnecting one.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { useAuth } from "../../platform/auth/AuthProvider";
import type { CalendarCallback } from "../../platform/auth/deep-link-parsing";
import { CALENDAR_REDIRECT_URI } from "../../platform/auth/deep-link-parsing";
import { CALENDAR_OAUTH_CALLBACK } from "../../platform/auth/deep-link-handler";
import { buildOAuthState } from "../../platform/auth/oauth-state";
import { ContentSpinner } from "../../platform/ui/Spinner";
import { buttonClass } from "../../platform/ui/classes";
import { useLoadFor } from "../shared/use-load-for";
import { calendarService, type CalendarConnection } from "./calendar-service";
import {
  IntegrationPage,
  ListSection,
  openSignInPage,
  PageHead,
  RowSpinner,
  useWindowEvent,
} from "./integration-parts";

type Provider = CalendarConnection["provider"];

const PROVIDERS: ReadonlyArray<{ id: Provider; name: string; line: string }> = [
  { id: "google", name: "Google Calendar", line: "Sync events from Google Calendar" },
  { id: "outlook", name: "Outlook Calendar", line: "Sync events from Outlook Calendar" },
];

const calendarName = (provider: string) =>
  provider === "outlook" ? "Outlook Calendar" : "Google Calendar";

function syncedAt(iso: string, language: string): string {
  return new Date(iso).toLocaleString(language, {
    month: "short",
    day: "numeric",
    hour: "numeric",
    minute: "2-digit",
  });
}

export function CalendarsPage() {
  const { t, i18n } = useTranslation();
  const { user } = useAuth();
  const [connections, setConnections] = useState<CalendarConnection[]>([]);
  const [loading, setLoading] = useState(true);
  const [busyProvider, setBusyProvider] = useState<Provider | null>(null);
  const [disconnecting, setDisconnecting] = useState<string | null>(null);

  const reload = async () => setConnections(await calendarService.getConnections());
  useLoadFor(user?.id, calendarService.getConnections, (listed) => {
    setConnections(listed);
    setLoading(false);
  });

  useWindowEvent<CalendarCallback>(CALENDAR_OAUTH_CALLBACK, ({ provider, code, redirectUri }) => {
    setBusyProvider(provider);
    const connect =
      provider === "outlook"
        ? calendarService.connectOutlookWithCode
        : calendarService.connectGoogleWithCode;
    void connect(code, redirectUri)
      .then(reload)
      .catch((error: unknown) => console.error("Calendar OAuth failed:", error))
      .finally(() => setBusyProvider(null));
  });

  const startSignIn = async (provider: Provider) => {
    setBusyProvider(provider);
    const state = buildOAuthState(provider);
    const url =
      provider === "outlook"
        ? calendarService.buildOutlookAuthUrl(CALENDAR_REDIRECT_URI, state)
        : calendarService.buildGoogleAuthUrl(CALENDAR_REDIRECT_URI, state);
    if (!(await openSignInPage(url))) setBusyProvider(null);
  };

  const disconnect = async (id: string) => {
    setDisconnecting(id);
    await calendarService.disconnect(id);
    await reload();
    setDisconnecting(null);
  };

  const missing = PROVIDERS.filter(
    (provider) => !connections.some((connection) => connection.provider === provider.id),
  );

  return (
    <IntegrationPage page="CalendarsPage">
      <PageHead back={t("Settings")} backTo="/settings" title={t("Manage Calendars")} />
      {loading ? (
        <ContentSpinner />
      ) : (
        <>
          {connections.map((connection) => (
            <div
              key={connection.id}
              className="flex items-center gap-3 rounded-xl border border-border bg-card px-4 py-3"
            >
              <span
                aria-hidden="true"
                className={`h-3 w-3 shrink-0 rounded-full ${
                  connection.provider === "outlook" ? "bg-blue-500" : "bg-green-500"
                }`}
              />
              <span className="flex min-w-0 flex-1 flex-col gap-0.5">
                <span className="text-sm font-medium">{t(calendarName(connection.provider))}</span>
                <span className="truncate text-sm text-foreground-secondary">
                  {connection.provider_email || t("Connected")}
                </span>
                {connection.last_synced_at && (
                  <span className="text-xs text-foreground-tertiary">
                    {t("Last synced {{time}}", {
                      time: syncedAt(connection.last_synced_at, i18n.language),
                    })}
                  </span>
                )}
              </span>
              <button
                type="button"
                className={buttonClass({ variant: "secondary", size: "sm" }, "shrink-0")}
                disabled={disconnecting === connection.id}
                onClick={() => void disconnect(connection.id)}
              >
                {disconnecting === connection.id && <RowSpinner />}
                {t("Disconnect")}
              </button>
            </div>
          ))}
          {missing.length === 0 ? (
            <p className="text-sm text-foreground-secondary">
              {t("All supported calendars are connected")}
            </p>
          ) : (
            <ListSection title={connections.length > 0 ? t("Add Calendar") : undefined}>
              {missing.map((provider) => (
                <button
                  key={provider.id}
                  type="button"
                  disabled={busyProvider === provider.id}
                  className="flex items-center gap-3 px-4 py-3 text-left hover:bg-background-secondary disabled:opacity-70"
                  onClick={() => void startSignIn(provider.id)}
                >
                  <span className="flex min-w-0 flex-1 flex-col gap-0.5">
                    <span className="text-sm font-medium">{t(provider.name)}</span>
                    <span className="text-sm text-foreground-secondary">{t(provider.line)}</span>
                  </span>
                  {busyProvider === provider.id && <RowSpinner />}
                </button>
              ))}
            </ListSection>
          )}
        </>
      )}
    </IntegrationPage>
  );
}
