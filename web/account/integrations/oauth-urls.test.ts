// The eight sign-in addresses the integrations open: path, parameter order, encoding, and the
// state (fresh and registered for the URLs that make one, absent when none is given).
import { describe, expect, it } from "vitest";
import { takeOAuthState } from "../../platform/auth/oauth-state";
import { WEB_APP_URL } from "../../platform/service";
import { OAUTH_PROVIDERS } from "../../platform/service/settings";
import { calendarService } from "./calendar-service";
import { notesExportService } from "./notes-export-service";
import { buildTaskAuthUrl } from "./task-apps";

const STATE = /^[0-9a-z]{10,25}\.desktop\./;

/** The address's origin and path, and its parameters in order as written. */
function partsOf(url: string): { page: string; parameters: Array<[string, string]> } {
  const [page, query] = url.split("?");
  return {
    page,
    parameters: query.split("&").map((pair) => {
      const [name, value] = pair.split("=");
      return [name, value];
    }),
  };
}

const enc = encodeURIComponent;
const calendars = enc(`${WEB_APP_URL}/auth/calendars`);
const reminders = enc(`${WEB_APP_URL}/auth/reminders`);
const notion = enc(`${WEB_APP_URL}/auth/notion`);
const { google, microsoft, todoist, ticktick, linear, slack } = OAUTH_PROVIDERS;

describe("sign-in addresses", () => {
  it.each([
    [
      "Google Calendar",
      () => calendarService.buildGoogleAuthUrl(`${WEB_APP_URL}/auth/calendars`, "s.desktop.google"),
      `${google.origin}/o/oauth2/v2/auth`,
      [
        ["client_id", enc(google.clientId)],
        ["redirect_uri", calendars],
        ["response_type", "code"],
        ["scope", enc("https://www.googleapis.com/auth/calendar.readonly openid email profile")],
        ["access_type", "offline"],
        ["prompt", "consent"],
        ["state", "s.desktop.google"],
      ],
    ],
    [
      "Outlook",
      () =>
        calendarService.buildOutlookAuthUrl(`${WEB_APP_URL}/auth/calendars`, "s.desktop.outlook"),
      `${microsoft.origin}/common/oauth2/v2.0/authorize`,
      [
        ["client_id", microsoft.clientId],
        ["response_type", "code"],
        ["redirect_uri", calendars],
        ["scope", "openid%20profile%20email%20offline_access%20User.Read%20Calendars.Read"],
        ["response_mode", "query"],
        ["state", "s.desktop.outlook"],
      ],
    ],
    [
      "Google Tasks",
      () => buildTaskAuthUrl("google_tasks"),
      `${google.origin}/o/oauth2/v2/auth`,
      [
        ["client_id", enc(google.clientId)],
        ["redirect_uri", reminders],
        ["response_type", "code"],
        ["scope", enc("https://www.googleapis.com/auth/tasks openid email profile")],
        ["access_type", "offline"],
        ["prompt", "consent"],
        ["state", STATE],
      ],
    ],
    [
      "Todoist",
      () => buildTaskAuthUrl("todoist"),
      `${todoist.origin}/oauth/authorize`,
      [
        ["client_id", todoist.clientId],
        ["scope", "data%3Aread_write"],
        ["state", STATE],
        ["redirect_uri", reminders],
      ],
    ],
    [
      "Linear",
      () => buildTaskAuthUrl("linear"),
      `${linear.origin}/oauth/authorize`,
      [
        ["client_id", linear.clientId],
        ["redirect_uri", reminders],
        ["response_type", "code"],
        ["scope", "read%2Cissues%3Acreate"],
        ["state", STATE],
      ],
    ],
    [
      "TickTick",
      () => buildTaskAuthUrl("ticktick"),
      `${ticktick.origin}/oauth/authorize`,
      [
        ["client_id", ticktick.clientId],
        ["scope", "tasks%3Aread%20tasks%3Awrite"],
        ["state", STATE],
        ["redirect_uri", reminders],
        ["response_type", "code"],
      ],
    ],
    [
      "Slack",
      () => notesExportService.buildExportAuthUrl("slack"),
      `${slack.origin}/oauth/v2/authorize`,
      [
        ["client_id", slack.clientId],
        ["scope", "channels%3Aread%2Cgroups%3Aread%2Cchat%3Awrite%2Cchannels%3Ajoin"],
        ["redirect_uri", notion],
        ["state", STATE],
      ],
    ],
    [
      "Notion",
      () => notesExportService.buildExportAuthUrl("notion"),
      `${OAUTH_PROVIDERS.notion.origin}/v1/oauth/authorize`,
      [
        ["client_id", OAUTH_PROVIDERS.notion.clientId],
        ["redirect_uri", notion],
        ["response_type", "code"],
        ["owner", "user"],
        ["state", STATE],
      ],
    ],
  ] as const)("%s", (_, build, page, parameters) => {
    const built = partsOf(build());
    expect(built.page).toBe(page);
    expect(built.parameters.map(([name]) => name)).toEqual(parameters.map(([name]) => name));
    parameters.forEach(([name, value], index) => {
      if (typeof value === "string") expect(built.parameters[index], name).toEqual([name, value]);
      else expect(built.parameters[index][1], name).toMatch(value);
    });
  });

  it("leaves `state` out of a calendar address built without one", () => {
    for (const url of [
      calendarService.buildGoogleAuthUrl("https://x/auth/calendars"),
      calendarService.buildOutlookAuthUrl("https://x/auth/calendars"),
    ]) {
      expect(partsOf(url).parameters.map(([name]) => name)).not.toContain("state");
    }
  });

  it("registers a fresh state for each address it makes, for its own provider", () => {
    const first = partsOf(buildTaskAuthUrl("todoist")).parameters.find(([n]) => n === "state")![1];
    const second = partsOf(buildTaskAuthUrl("todoist")).parameters.find(([n]) => n === "state")![1];
    expect(first).not.toBe(second);
    expect(first.endsWith(".desktop.todoist")).toBe(true);
    expect(takeOAuthState("linear", second)).toBe(false);
    expect(takeOAuthState("todoist", first)).toBe(true);
  });
});
