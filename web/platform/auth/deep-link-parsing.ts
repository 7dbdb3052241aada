// Reading the application's deep links: a sign-in code, the authorisation callbacks of the
// integrations, their errors, and whether a link carries tokens (which are never taken).
import { ownValue } from "../own-value";
import { WEB_APP_URL } from "../service/settings";

/** An integration's authorisation callback: the code, and the state the sign-in carried ("" when
 *  the link has none). */
interface IntegrationCallback<P extends string> {
  provider: P;
  code: string;
  state: string;
}

export interface CalendarCallback extends IntegrationCallback<"google" | "outlook"> {
  redirectUri: string;
}

export type TaskCallback = IntegrationCallback<"google_tasks" | "todoist" | "ticktick" | "linear">;

export type NotesExportCallback = IntegrationCallback<"notion" | "slack">;

export interface OAuthErrorDetail {
  error: string;
  description: string;
}

/** The route of a browser sign-in that comes back with a code: velka://auth/callback?code=... */
export const SIGN_IN_CALLBACK_ROUTE = "auth/callback";

/** Where the calendar authorisation sends the browser; the code exchange must name it again. */
export const CALENDAR_REDIRECT_URI = `${WEB_APP_URL}/auth/calendars`;

const CALENDAR_ROUTES: Record<string, CalendarCallback["provider"]> = {
  "auth/google-calendar": "google",
  "auth/outlook-calendar": "outlook",
};

const TASK_ROUTES: Record<string, TaskCallback["provider"]> = {
  "auth/google-tasks": "google_tasks",
  "auth/todoist": "todoist",
  "auth/ticktick": "ticktick",
  "auth/linear": "linear",
};

const NOTES_EXPORT_ROUTES: Record<string, NotesExportCallback["provider"]> = {
  "auth/notion": "notion",
  "auth/slack": "slack",
};

function fragmentOf(url: string): string | null {
  const hash = url.indexOf("#");
  return hash === -1 ? null : url.slice(hash + 1);
}

function queryOf(url: string): string | null {
  const question = url.indexOf("?");
  if (question === -1) return null;
  const hash = url.indexOf("#", question);
  return url.slice(question + 1, hash === -1 ? undefined : hash);
}

const SCHEME = "velka:";
const TOKEN_FIELDS = ["access_token", "refresh_token"];

/** The link's host and path together: velka://auth/linear?code=1 has the route "auth/linear".
 *  Only links of the application's own scheme have one. */
function routeAndCode(url: string): { route: string; code: string; state: string } | null {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return null;
  }
  if (parsed.protocol !== SCHEME) return null;
  const code = parsed.searchParams.get("code");
  if (!code) return null;
  const state = parsed.searchParams.get("state") ?? "";
  return { route: `${parsed.host}${parsed.pathname}`, code, state };
}

function lookUp<P extends string>(
  url: string,
  routes: Record<string, P>,
): IntegrationCallback<P> | null {
  const found = routeAndCode(url);
  if (!found) return null;
  const provider = ownValue(routes, found.route);
  return provider === undefined ? null : { provider, code: found.code, state: found.state };
}

/** True when the link's fragment or query carries an access or refresh token. */
export function carriesTokens(url: string): boolean {
  return [fragmentOf(url), queryOf(url)].some((part) => {
    if (part === null) return false;
    const fields = new URLSearchParams(part);
    return TOKEN_FIELDS.some((field) => fields.has(field));
  });
}

/** The code of a browser sign-in that comes back on the sign-in route, or null. */
export function parseSignInCode(url: string): string | null {
  const found = routeAndCode(url);
  return found?.route === SIGN_IN_CALLBACK_ROUTE ? found.code : null;
}

export function parseCalendarCallback(url: string): CalendarCallback | null {
  const found = lookUp(url, CALENDAR_ROUTES);
  return found && { ...found, redirectUri: CALENDAR_REDIRECT_URI };
}

export function parseTaskCallback(url: string): TaskCallback | null {
  return lookUp(url, TASK_ROUTES);
}

export function parseNotesExportCallback(url: string): NotesExportCallback | null {
  return lookUp(url, NOTES_EXPORT_ROUTES);
}

export function parseOAuthError(url: string): OAuthErrorDetail | null {
  for (const part of [fragmentOf(url), queryOf(url)]) {
    if (part === null) continue;
    const fields = new URLSearchParams(part);
    const error = fields.get("error");
    if (!error) continue;
    const description = fields.get("error_description") || fields.get("error_code") || "";
    return { error, description };
  }
  return null;
}
