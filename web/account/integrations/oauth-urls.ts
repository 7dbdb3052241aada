// The providers' authorisation addresses that the integrations open in the browser: each
// provider's own path and parameter order, every value URI-component encoded, and `state` left
// out when there is none.
import { OAUTH_PROVIDERS, type OAuthProviderName } from "../../platform/service/settings";

type Parameter = readonly [name: string, value: string | undefined];

const GOOGLE_SCOPES = {
  calendar: "https://www.googleapis.com/auth/calendar.readonly",
  tasks: "https://www.googleapis.com/auth/tasks",
} as const;

export const OUTLOOK_SCOPE = "openid profile email offline_access User.Read Calendars.Read";
export const TODOIST_SCOPE = "data:read_write";
export const LINEAR_SCOPE = "read,issues:create";
export const TICKTICK_SCOPE = "tasks:read tasks:write";
export const SLACK_SCOPE = "channels:read,groups:read,chat:write,channels:join";

export const googleScope = (api: keyof typeof GOOGLE_SCOPES) =>
  `${GOOGLE_SCOPES[api]} openid email profile`;

/** `provider`'s authorisation page at `path` with `parameters` in order. */
export function authorisationUrl(
  provider: OAuthProviderName,
  path: string,
  parameters: readonly Parameter[],
): string {
  const query = parameters
    .filter((parameter): parameter is readonly [string, string] => parameter[1] !== undefined)
    .map(([name, value]) => `${name}=${encodeURIComponent(value)}`)
    .join("&");
  return `${OAUTH_PROVIDERS[provider].origin}${path}?${query}`;
}

/** Google's consent page for one of its APIs, with a refresh token. */
export function googleAuthUrl(
  api: keyof typeof GOOGLE_SCOPES,
  redirectUri: string,
  state?: string,
): string {
  return authorisationUrl("google", "/o/oauth2/v2/auth", [
    ["client_id", OAUTH_PROVIDERS.google.clientId],
    ["redirect_uri", redirectUri],
    ["response_type", "code"],
    ["scope", googleScope(api)],
    ["access_type", "offline"],
    ["prompt", "consent"],
    ["state", state],
  ]);
}
