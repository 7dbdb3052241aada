// The integrations' sign-in, acted out on 127.0.0.1: each provider's authorisation page (it checks
// the client id, the redirect address, the scope and the state, and signs in as the account a
// test set, or answers "access_denied" without one), the code exchange the hosted functions make
// (single use, 10 minutes, for the redirect address it was issued to), and the maker's web pages
// "/auth/calendars", "/auth/reminders" and "/auth/notion" that hand the code to the app's
// "velka" link. The pages under test are built with `integrationBuildSettings`.
import { randomBytes } from "node:crypto";
import { HttpError, type StandinRequest, type StandinResponse } from "./http";
import type { ServiceClock } from "./clock";

export const PROVIDERS_PREFIX = "/__providers";
export const WEB_APP_PREFIX = "/__webapp";

const CODE_TTL_SECONDS = 600;

/** An integration provider's id, as the app's state names it. */
export type IntegrationProvider =
  "google" | "outlook" | "google_tasks" | "todoist" | "ticktick" | "linear" | "notion" | "slack";

/** A sign-in service: who runs the authorisation page. */
type Service = "google" | "microsoft" | "todoist" | "ticktick" | "linear" | "notion" | "slack";

interface Grant {
  provider: IntegrationProvider;
  /** The web page the browser comes back to. */
  page: "calendars" | "reminders" | "notion";
  scope: string | null;
}

interface ServiceSpec {
  path: string;
  grants: Grant[];
  /** Further parameters the page insists on. */
  fixed?: Record<string, string>;
}

const GOOGLE_EXTRA = "openid email profile";

const SERVICES: Record<Service, ServiceSpec> = {
  google: {
    path: "/o/oauth2/v2/auth",
    fixed: { response_type: "code", access_type: "offline", prompt: "consent" },
    grants: [
      {
        provider: "google",
        page: "calendars",
        scope: `https://www.googleapis.com/auth/calendar.readonly ${GOOGLE_EXTRA}`,
      },
      {
        provider: "google_tasks",
        page: "reminders",
        scope: `https://www.googleapis.com/auth/tasks ${GOOGLE_EXTRA}`,
      },
    ],
  },
  microsoft: {
    path: "/common/oauth2/v2.0/authorize",
    fixed: { response_type: "code", response_mode: "query" },
    grants: [
      {
        provider: "outlook",
        page: "calendars",
        scope: "openid profile email offline_access User.Read Calendars.Read",
      },
    ],
  },
  todoist: {
    path: "/oauth/authorize",
    grants: [{ provider: "todoist", page: "reminders", scope: "data:read_write" }],
  },
  ticktick: {
    path: "/oauth/authorize",
    fixed: { response_type: "code" },
    grants: [{ provider: "ticktick", page: "reminders", scope: "tasks:read tasks:write" }],
  },
  linear: {
    path: "/oauth/authorize",
    fixed: { response_type: "code" },
    grants: [{ provider: "linear", page: "reminders", scope: "read,issues:create" }],
  },
  notion: {
    path: "/v1/oauth/authorize",
    fixed: { response_type: "code", owner: "user" },
    grants: [{ provider: "notion", page: "notion", scope: null }],
  },
  slack: {
    path: "/oauth/v2/authorize",
    grants: [
      {
        provider: "slack",
        page: "notion",
        scope: "channels:read,groups:read,chat:write,channels:join",
      },
    ],
  },
};

const SERVICE_OF: Record<IntegrationProvider, Service> = {
  google: "google",
  outlook: "microsoft",
  google_tasks: "google",
  todoist: "todoist",
  ticktick: "ticktick",
  linear: "linear",
  notion: "notion",
  slack: "slack",
};

/** The app's link route for a provider's callback. */
const APP_ROUTES: Record<IntegrationProvider, string> = {
  google: "auth/google-calendar",
  outlook: "auth/outlook-calendar",
  google_tasks: "auth/google-tasks",
  todoist: "auth/todoist",
  ticktick: "auth/ticktick",
  linear: "auth/linear",
  notion: "auth/notion",
  slack: "auth/slack",
};

export const clientIdOf = (service: Service) => `standin-${service}-client`;

/** The build settings that point the pages' integrations at `baseUrl`'s providers and pages. */
export function integrationBuildSettings(baseUrl: string): Record<string, string> {
  const settings: Record<string, string> = { VITE_WEB_APP_URL: `${baseUrl}${WEB_APP_PREFIX}` };
  for (const service of Object.keys(SERVICES) as Service[]) {
    const name = service.toUpperCase();
    settings[`VITE_${name}_OAUTH_ORIGIN`] = `${baseUrl}${PROVIDERS_PREFIX}/${service}`;
    settings[`VITE_${name}_OAUTH_CLIENT_ID`] = clientIdOf(service);
  }
  return settings;
}

export interface LinearTeamSeed {
  id: string;
  name: string;
  key: string;
}

export interface DestinationSeed {
  id: string;
  title: string;
  type?: string;
}

/** The account a provider's sign-in page signs in as, and what that account holds. */
export interface ProviderAccountSeed {
  email: string;
  /** Linear's teams. */
  teams?: LinearTeamSeed[];
  /** Notion's shared databases or Slack's channels. */
  destinations?: DestinationSeed[];
}

interface IssuedCode {
  provider: IntegrationProvider;
  redirectUri: string;
  email: string;
  expiresAt: number;
}

const DEFAULT_SEEDS: Partial<Record<IntegrationProvider, Omit<ProviderAccountSeed, "email">>> = {
  linear: {
    teams: [
      { id: "team-eng", name: "Engineering", key: "ENG" },
      { id: "team-des", name: "Design", key: "DES" },
    ],
  },
  notion: { destinations: [{ id: "db-meetings", title: "Meeting Notes", type: "database" }] },
  slack: { destinations: [{ id: "C0GENERAL", title: "general", type: "channel" }] },
};

function page(status: number, title: string, body: string): StandinResponse {
  return {
    status,
    headers: { "Content-Type": "text/html; charset=utf-8" },
    body: `<!doctype html><meta charset="utf-8"><title>${title}</title>${body}\n`,
  };
}

const escapeHtml = (text: string) => text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);

export class IntegrationProviders {
  private readonly accounts = new Map<IntegrationProvider, ProviderAccountSeed>();
  private readonly codes = new Map<string, IssuedCode>();

  constructor(private readonly clock: ServiceClock) {}

  /** The account `provider`'s sign-in page signs in as; null makes every sign-in cancelled. */
  setAccount(provider: IntegrationProvider, seed: ProviderAccountSeed | null): void {
    if (seed === null) this.accounts.delete(provider);
    else this.accounts.set(provider, { ...DEFAULT_SEEDS[provider], ...seed });
  }

  account(provider: IntegrationProvider): ProviderAccountSeed | undefined {
    return this.accounts.get(provider);
  }

  reset(): void {
    this.accounts.clear();
    this.codes.clear();
  }

  /** The account a code was issued for; the code is spent, also when it is refused. */
  exchange(provider: IntegrationProvider, code: string, redirectUri: string): string | null {
    const issued = this.codes.get(code);
    this.codes.delete(code);
    if (!issued || issued.provider !== provider || issued.redirectUri !== redirectUri) return null;
    return issued.expiresAt > this.clock.nowSeconds() ? issued.email : null;
  }

  /** GET /__providers/<service>/<path>: the authorisation page. */
  authorize(request: StandinRequest, webAppUrl: string): StandinResponse {
    const rest = request.url.pathname.slice(PROVIDERS_PREFIX.length + 1);
    const service = rest.slice(0, rest.indexOf("/")) as Service;
    const spec = Object.hasOwn(SERVICES, service) ? SERVICES[service] : undefined;
    if (!spec || rest.slice(service.length) !== spec.path || request.method !== "GET") {
      throw new HttpError(404, "No such authorisation page");
    }
    const query = request.url.searchParams;
    const refuse = (reason: string) => page(400, "Sign-in failed", `<p>${escapeHtml(reason)}</p>`);
    if (query.get("client_id") !== clientIdOf(service)) return refuse("Unknown client_id");
    for (const [name, value] of Object.entries(spec.fixed ?? {})) {
      if (query.get(name) !== value) return refuse(`${name} must be ${value}`);
    }
    const redirectUri = query.get("redirect_uri") ?? "";
    const grant = spec.grants.find(
      (candidate) =>
        redirectUri === `${webAppUrl}/auth/${candidate.page}` &&
        query.get("scope") === candidate.scope,
    );
    if (!grant) return refuse("redirect_uri or scope not registered for this client");
    const state = query.get("state") ?? "";
    if (!new RegExp(`^[0-9a-z]+\\.desktop\\.${grant.provider}$`).test(state)) {
      return refuse("state missing or not of this client");
    }
    const back = new URL(redirectUri);
    back.searchParams.set("state", state);
    const account = this.accounts.get(grant.provider);
    if (!account) {
      back.searchParams.set("error", "access_denied");
    } else {
      const code = randomBytes(16).toString("hex");
      this.codes.set(code, {
        provider: grant.provider,
        redirectUri,
        email: account.email,
        expiresAt: this.clock.nowSeconds() + CODE_TTL_SECONDS,
      });
      back.searchParams.set("code", code);
    }
    return { status: 302, headers: { Location: back.toString() } };
  }
}

/** GET /__webapp/auth/<page>: the maker's page that hands the sign-in's answer to the app. */
export function webAppPage(request: StandinRequest): StandinResponse {
  const pageName = request.url.pathname.slice(`${WEB_APP_PREFIX}/auth/`.length);
  const query = request.url.searchParams;
  const state = query.get("state") ?? "";
  const provider = state.split(".")[2] as IntegrationProvider | undefined;
  const grant =
    provider && Object.hasOwn(SERVICE_OF, provider)
      ? SERVICES[SERVICE_OF[provider]].grants.find((candidate) => candidate.provider === provider)
      : undefined;
  if (!grant || grant.page !== pageName) {
    return page(400, "Velka", "<p>This sign-in was not started by Velka.</p>");
  }
  const link = new URLSearchParams();
  for (const name of ["code", "error", "error_description"]) {
    const value = query.get(name);
    if (value) link.set(name, value);
  }
  link.set("state", state);
  const href = escapeHtml(`velka://${APP_ROUTES[provider!]}?${link.toString()}`);
  return page(
    200,
    "Back to Velka",
    `<p><a id="velka-link" href="${href}">Open Velka</a></p>` +
      `<script>setTimeout(() => location.assign(document.getElementById("velka-link").href), 0)</script>`,
  );
}
