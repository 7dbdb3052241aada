// The integrations as the browser and the pages meet them: the scripted providers' sign-in pages
// and their checks, the maker's pages that hand the code to the "velka" link, the code exchange
// of the hosted functions (once, for its own provider and redirect address), the connections
// each user reads without tokens, the notes-app push, and the Obsidian plug-in's tokens.
import { createHash } from "node:crypto";
import type { SupabaseClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { integrationBuildSettings, type IntegrationProvider } from "./oauth-providers";
import { startStandin, type Standin } from "./server";
import { ADA, addAdaAndBob, BOB, signedInClient } from "./testing/clients";

const NOTE = "00000000-0000-4000-8000-000000000001";
const BOBS_NOTE = "00000000-0000-4000-8000-000000000002";

let standin: Standin;
let ada: SupabaseClient;
let bob: SupabaseClient;
let settings: Record<string, string>;

beforeAll(async () => {
  standin = await startStandin();
  settings = integrationBuildSettings(standin.url);
});
afterAll(() => standin.close());

beforeEach(async () => {
  standin.control.reset();
  addAdaAndBob(standin);
  standin.control.insertRows("notes", [
    { id: NOTE, user_id: ADA, title: "Weekly sync" },
    { id: BOBS_NOTE, user_id: BOB, title: "Bob's plans" },
  ]);
  ada = await signedInClient(standin, "ada@example.com");
  bob = await signedInClient(standin, "bob@example.com");
});

const webApp = (page: string) => `${settings.VITE_WEB_APP_URL}/auth/${page}`;
const state = (provider: string) => `k3x9q2.desktop.${provider}`;

function todoistUrl(overrides: Record<string, string> = {}): string {
  const query = new URLSearchParams({
    client_id: settings.VITE_TODOIST_OAUTH_CLIENT_ID,
    scope: "data:read_write",
    state: state("todoist"),
    redirect_uri: webApp("reminders"),
    ...overrides,
  });
  return `${settings.VITE_TODOIST_OAUTH_ORIGIN}/oauth/authorize?${query.toString()}`;
}

const visit = (url: string) => fetch(url, { redirect: "manual" });

/** Signs in at Todoist's page as the set account; answers the code it sends back. */
async function todoistCode(): Promise<string> {
  const answer = await visit(todoistUrl());
  expect(answer.status).toBe(302);
  const back = new URL(answer.headers.get("location")!);
  expect(`${back.origin}${back.pathname}`).toBe(webApp("reminders"));
  expect(back.searchParams.get("state")).toBe(state("todoist"));
  return back.searchParams.get("code")!;
}

function connectTodoist(client: SupabaseClient, code: string, redirectUri = webApp("reminders")) {
  return client.functions.invoke("task-management-auth", {
    body: { action: "connect", provider: "todoist", code, redirectUri },
  });
}

const setAccount = (provider: IntegrationProvider, email: string | null = "ada@todoist.test") =>
  standin.control.setIntegrationAccount(provider, email === null ? null : { email });

describe("a provider's sign-in page", () => {
  it.each([
    ["another client id", { client_id: "someone-else" }, "Unknown client_id"],
    ["another redirect address", { redirect_uri: "https://evil.test/auth/reminders" }, "redirect"],
    ["another scope", { scope: "data:read" }, "scope"],
    ["no state", { state: "" }, "state"],
    ["another provider's state", { state: state("linear") }, "state"],
  ])("refuses %s without sending the browser anywhere", async (_, overrides, reason) => {
    setAccount("todoist");
    const answer = await visit(todoistUrl(overrides));
    expect(answer.status).toBe(400);
    expect(answer.headers.get("location")).toBeNull();
    expect(await answer.text()).toContain(reason);
  });

  it("answers access_denied with the state when no account signs in", async () => {
    const answer = await visit(todoistUrl());
    const back = new URL(answer.headers.get("location")!);
    expect(Object.fromEntries(back.searchParams)).toEqual({
      state: state("todoist"),
      error: "access_denied",
    });
  });

  it("the maker's page hands the code and state to the app's link", async () => {
    setAccount("todoist");
    const code = await todoistCode();
    const page = await (
      await visit(`${webApp("reminders")}?code=${code}&state=${state("todoist")}`)
    ).text();
    expect(page).toContain(
      `href="velka://auth/todoist?code=${code}&#38;state=${state("todoist")}"`,
    );
    const elsewhere = await visit(`${webApp("calendars")}?code=${code}&state=${state("todoist")}`);
    expect(elsewhere.status).toBe(400);
  });
});

describe("the code exchange", () => {
  it("connects once; the code spent, another redirect or provider connects nothing", async () => {
    setAccount("todoist");
    const code = await todoistCode();
    const first = await connectTodoist(ada, code);
    expect(first.error).toBeNull();
    expect(first.data.connection).toMatchObject({
      provider: "todoist",
      provider_email: "ada@todoist.test",
    });
    expect(first.data.connection).not.toHaveProperty("access_token");
    expect((await connectTodoist(ada, code)).error).not.toBeNull();

    const other = await todoistCode();
    expect((await connectTodoist(ada, other, webApp("calendars"))).error).not.toBeNull();
    // The refused exchange spent that code too.
    expect((await connectTodoist(ada, other)).error).not.toBeNull();
    expect(standin.control.rows("task_management_connections")).toHaveLength(1);
  });

  it("each user reads their own connections through the views, never the tokens", async () => {
    setAccount("todoist");
    await connectTodoist(ada, await todoistCode());
    const view = await ada.from("task_management_connections_safe").select("*");
    expect(view.data).toEqual([expect.objectContaining({ provider: "todoist", user_id: ADA })]);
    expect((await bob.from("task_management_connections_safe").select("*")).data).toEqual([]);
    const tokens = await ada.from("task_management_connections").select("access_token");
    expect(tokens.error?.code).toBe("42501");
    const columns = await ada.from("task_management_connections").select("id, provider");
    expect(columns.data).toHaveLength(1);
  });

  it("Linear lists the account's teams and keeps the chosen one", async () => {
    standin.control.setIntegrationAccount("linear", {
      email: "ada@linear.test",
      teams: [{ id: "t1", name: "Platform", key: "PLA" }],
    });
    const query = new URLSearchParams({
      client_id: settings.VITE_LINEAR_OAUTH_CLIENT_ID,
      redirect_uri: webApp("reminders"),
      response_type: "code",
      scope: "read,issues:create",
      state: state("linear"),
    });
    const answer = await visit(`${settings.VITE_LINEAR_OAUTH_ORIGIN}/oauth/authorize?${query}`);
    const code = new URL(answer.headers.get("location")!).searchParams.get("code")!;
    const { data } = await ada.functions.invoke("task-management-auth", {
      body: { action: "connect", provider: "linear", code, redirectUri: webApp("reminders") },
    });
    const connectionId = data.connection.id as string;
    const teams = await ada.functions.invoke("task-management-auth", {
      body: { action: "list_teams", connectionId },
    });
    expect(teams.data).toEqual({ teams: [{ id: "t1", name: "Platform", key: "PLA" }] });
    const chosen = await ada.functions.invoke("task-management-auth", {
      body: { action: "set_team", connectionId, teamId: "t1", teamName: "ignored" },
    });
    expect(chosen.data.connection).toMatchObject({
      target_team_id: "t1",
      target_team_name: "Platform",
    });
    const bobs = await bob.functions.invoke("task-management-auth", {
      body: { action: "list_teams", connectionId },
    });
    expect(bobs.error).not.toBeNull();
  });
});

describe("calendars", () => {
  it("a second user reads none of the events and cannot link another's event", async () => {
    const [connection] = standin.control.sql(
      `INSERT INTO public.calendar_connections (user_id, provider, access_token)
       VALUES ($1, 'google', 'secret') RETURNING id`,
      [ADA],
    );
    const [event] = standin.control.sql(
      `INSERT INTO public.calendar_events (user_id, calendar_connection_id, title, start_time, end_time)
       VALUES ($1, $2, 'Standup', now(), now() + interval '15 minutes') RETURNING id`,
      [ADA, connection.id],
    );
    expect((await ada.from("calendar_events").select("id")).data).toHaveLength(1);
    expect((await bob.from("calendar_events").select("id")).data).toEqual([]);
    expect((await bob.from("calendar_connections_safe").select("*")).data).toEqual([]);
    const link = await bob
      .from("note_calendar_events")
      .insert({ note_id: BOBS_NOTE, calendar_event_id: event.id, user_id: BOB });
    expect(link.error?.code).toBe("42501");
    expect((await ada.from("calendar_connections").select("access_token")).error?.code).toBe(
      "42501",
    );
  });

  it("a sync stamps the caller's own connections", async () => {
    standin.control.sql(
      `INSERT INTO public.calendar_connections (user_id, provider) VALUES ($1, 'google'), ($2, 'google')`,
      [ADA, BOB],
    );
    expect((await ada.functions.invoke("calendar-sync", { body: {} })).data).toEqual({ synced: 1 });
    const stamped = standin.control.sql(
      "SELECT user_id FROM public.calendar_connections WHERE last_synced_at IS NOT NULL",
    );
    expect(stamped).toEqual([{ user_id: ADA }]);
  });
});

describe("notes-app export", () => {
  const auth = (client: SupabaseClient, body: Record<string, unknown>) =>
    client.functions.invoke("note-export-auth", { body });

  it("keeps a clean Obsidian folder, refuses '..', and pushes only the caller's notes", async () => {
    const { data } = await auth(ada, { action: "connect", provider: "obsidian" });
    const connectionId = data.connection.id as string;
    const saved = await auth(ada, {
      action: "set_obsidian_folder",
      connectionId,
      folder: " /Journal/ ",
    });
    expect(saved.data.connection.metadata).toEqual({ obsidian_folder: "Journal" });
    const refused = await auth(ada, {
      action: "set_obsidian_folder",
      connectionId,
      folder: "Journal/../../etc",
    });
    expect(refused.error).not.toBeNull();
    expect(await refused.error.context.json()).toEqual({
      error: 'A vault folder can\'t contain "..".',
    });

    const pushed = await ada.functions.invoke("note-export-push", {
      body: { provider: "obsidian", noteIds: [NOTE, BOBS_NOTE], includeTranscript: false },
    });
    expect(pushed.data.results).toEqual([
      expect.objectContaining({ status: "success", title: "Weekly sync", folder: "Journal" }),
      { noteId: BOBS_NOTE, status: "error", error: "Note not found" },
    ]);
    expect((await auth(bob, { action: "disconnect", connectionId })).error).not.toBeNull();
  });

  it("Notion answers an https page once a database is chosen", async () => {
    standin.control.setIntegrationAccount("notion", {
      email: "ada@notion.test",
      destinations: [
        { id: "db-1", title: "Meetings", type: "database" },
        { id: "db-2", title: "Journal", type: "database" },
      ],
    });
    const query = new URLSearchParams({
      client_id: settings.VITE_NOTION_OAUTH_CLIENT_ID,
      redirect_uri: webApp("notion"),
      response_type: "code",
      owner: "user",
      state: state("notion"),
    });
    const answer = await visit(`${settings.VITE_NOTION_OAUTH_ORIGIN}/v1/oauth/authorize?${query}`);
    const code = new URL(answer.headers.get("location")!).searchParams.get("code")!;
    const { data } = await auth(ada, {
      action: "connect",
      provider: "notion",
      code,
      redirectUri: webApp("notion"),
    });
    const connectionId = data.connection.id as string;
    const push = () =>
      ada.functions.invoke("note-export-push", {
        body: { provider: "notion", noteIds: [NOTE], includeTranscript: false },
      });
    expect((await push()).data.results[0]).toMatchObject({ status: "error" });
    const listed = await auth(ada, { action: "list_destinations", connectionId });
    const [database] = listed.data.destinations as Array<{ id: string; title: string }>;
    await auth(ada, {
      action: "set_target",
      connectionId,
      targetId: database.id,
      targetName: database.title,
      targetType: "database",
    });
    expect((await push()).data.results[0]).toMatchObject({
      status: "success",
      url: expect.stringMatching(/^https:\/\//),
    });
  });
});

describe("Obsidian plug-in tokens", () => {
  const create = (client: SupabaseClient) =>
    client.rpc("create_obsidian_token", { p_name: "Obsidian plugin" });

  it("keeps only the token's hash; the 11th valid one is refused until one is revoked", async () => {
    const made = [];
    for (let i = 0; i < 10; i += 1) {
      const { data, error } = await create(ada);
      expect(error).toBeNull();
      made.push(data[0]);
    }
    const [first] = made;
    expect(first.token).toMatch(/^vko_[0-9a-f]{64}$/);
    expect(first).toMatchObject({ prefix: "vko_", last_four: first.token.slice(-4) });
    const stored = standin.control.rows("obsidian_tokens").find((row) => row.id === first.id)!;
    expect(stored.token_hash).toBe(createHash("sha256").update(first.token).digest("hex"));
    expect(JSON.stringify(standin.control.rows("obsidian_tokens"))).not.toContain(first.token);

    expect((await create(ada)).error?.code).toBe("53400");
    expect((await create(bob)).error).toBeNull();

    const revoked = await ada
      .from("obsidian_tokens")
      .update({ revoked_at: new Date().toISOString() })
      .eq("id", first.id)
      .select("revoked_at");
    expect(revoked.data).toHaveLength(1);
    expect((await create(ada)).error).toBeNull();

    // A revoked token stays revoked, with its first time.
    const firstTime = revoked.data![0].revoked_at;
    for (const revokedAt of [null, "2030-01-01T00:00:00Z"]) {
      const again = await ada
        .from("obsidian_tokens")
        .update({ revoked_at: revokedAt })
        .eq("id", first.id)
        .select("id");
      expect(again.data).toEqual([]);
    }
    const after = await ada.from("obsidian_tokens").select("revoked_at").eq("id", first.id);
    expect(after.data).toEqual([{ revoked_at: firstTime }]);
    expect((await bob.from("obsidian_tokens").select("id")).data).toHaveLength(1);
    expect((await ada.from("obsidian_tokens").select("token_hash")).error?.code).toBe("42501");
  });
});
