// Action items, task-application connections and summary templates as two users see them: the
// item select with its note title and owner profile, the safe connection view, the push
// function's answers and refusals, and the template rows and preferences each user may reach.
import type { SupabaseClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { CATEGORY_KEYS } from "../../web/notes/templates/template-model";
import { startStandin, type Standin } from "./server";
import { ADA, addAdaAndBob, BOB, PASSWORD, signedInClient } from "./testing/clients";

const NOTE = "00000000-0000-4000-8000-000000000001";
const PROFILE = "00000000-0000-4000-8000-0000000000c1";
const TASK = "00000000-0000-4000-8000-0000000000d1";
const LOOSE_TASK = "00000000-0000-4000-8000-0000000000d2";
const BUILT_IN = "00000000-0000-4000-8000-0000000000f1";
const TASK_SELECT =
  "*, notes(title), owner_profile:speaker_profiles!tasks_speaker_profile_id_fkey(display_name)";

let standin: Standin;
let ada: SupabaseClient;
let bob: SupabaseClient;

const signedIn = (email: string) => signedInClient(standin, email);

beforeAll(async () => {
  standin = await startStandin();
});
afterAll(() => standin.close());

beforeEach(async () => {
  const { control } = standin;
  control.reset();
  addAdaAndBob(standin);
  control.insertRows("notes", [{ id: NOTE, user_id: ADA, title: "Weekly sync" }]);
  control.insertRows("speaker_profiles", [{ id: PROFILE, user_id: ADA, display_name: "Grace" }]);
  control.insertRows("tasks", [
    {
      id: TASK,
      user_id: ADA,
      note_id: NOTE,
      description: "Send the deck",
      urgency: "high",
      speaker_profile_id: PROFILE,
    },
    { id: LOOSE_TASK, user_id: ADA, note_id: null, description: "Call back" },
  ]);
  control.sql(
    `INSERT INTO public.task_management_connections (user_id, provider, access_token)
     VALUES ($1, 'todoist', 'secret-a'), ($1, 'linear', 'secret-b'), ($2, 'todoist', 'secret-c')`,
    [ADA, BOB],
  );
  control.insertRows("summary_templates", [
    { id: BUILT_IN, user_id: null, name: "Sales call", category: "sales" },
  ]);
  [ada, bob] = await Promise.all([signedIn("ada@example.com"), signedIn("bob@example.com")]);
});

describe("action items", () => {
  it("embed the note title and the owner's profile name, null without either", async () => {
    const { data, error } = await ada.from("tasks").select(TASK_SELECT).order("description");
    expect(error).toBeNull();
    expect(
      data!.map((row) => [row.description, row.notes?.title, row.owner_profile?.display_name]),
    ).toEqual([
      ["Call back", undefined, undefined],
      ["Send the deck", "Weekly sync", "Grace"],
    ]);
    expect(data![0].notes).toBeNull();
  });

  it("are another user's to neither read nor change", async () => {
    const { data } = await bob.from("tasks").select("id");
    expect(data).toEqual([]);
    await bob.from("tasks").update({ status: "completed" }).eq("id", TASK);
    expect(standin.control.rows("tasks").every((row) => row.status === "pending")).toBe(true);
  });
});

describe("task-application connections", () => {
  it("show the caller's own rows without their tokens", async () => {
    const { data, error } = await ada
      .from("task_management_connections_safe")
      .select("*")
      .order("provider");
    expect(error).toBeNull();
    expect(data!.map((row) => row.provider)).toEqual(["linear", "todoist"]);
    expect(Object.keys(data![0])).not.toContain("access_token");
    const direct = await ada.from("task_management_connections").select("*");
    expect(direct.error).not.toBeNull();
  });
});

describe("task-management-push", () => {
  const push = (client: SupabaseClient, body: object) =>
    client.functions.invoke("task-management-push", { body });
  const refusal = async (answer: Awaited<ReturnType<typeof push>>) =>
    answer.error ? [answer.error.context.status, (await answer.error.context.json()).error] : null;

  it("answers Linear with an issue id and other providers without one", async () => {
    const linear = await push(ada, { taskId: TASK, provider: "linear" });
    expect(linear.data).toEqual({
      success: true,
      providerTaskId: "VEL-1",
      url: "https://linear.app/issue/VEL-1",
    });
    const todoist = await push(ada, { taskId: LOOSE_TASK, provider: "todoist" });
    expect(todoist.data).toEqual({ success: true });
  });

  it.each([
    ["another user's task", "bob", { taskId: TASK, provider: "todoist" }, 404, "Task not found"],
    ["no task id", "ada", { provider: "todoist" }, 400, "taskId is required"],
    ["a native provider", "ada", { taskId: TASK, provider: "things" }, 400, "Unsupported provider"],
    [
      "a provider not connected",
      "ada",
      { taskId: TASK, provider: "ticktick" },
      400,
      "TickTick is not connected",
    ],
  ])("refuses %s", async (_case, who, body, status, error) => {
    expect(await refusal(await push(who === "ada" ? ada : bob, body))).toEqual([status, error]);
  });
});

describe("summary templates", () => {
  /** The names of the built-in templates the stand-in seeds, beside the test's own. */
  const builtInNames = () =>
    standin.control
      .rows("summary_templates")
      .filter((row) => row.user_id === null && row.id !== BUILT_IN)
      .map((row) => row.name as string);

  it("are seeded built in, for every category, for every new account", async () => {
    standin.control.addUser({ email: "carol@example.com", password: PASSWORD });
    const client = await signedIn("carol@example.com");
    const { data, error } = await client
      .from("summary_templates")
      .select("name, category, user_id, sections")
      .neq("id", BUILT_IN)
      .order("created_at");
    expect(error).toBeNull();
    expect(data!.every((row) => row.user_id === null)).toBe(true);
    expect(new Set(data!.map((row) => row.category))).toEqual(new Set(CATEGORY_KEYS));
    expect(data![0]).toMatchObject({ name: "Adaptive Summary", sections: [] });

    standin.control.sql("DELETE FROM public.summary_templates");
    standin.control.reset();
    expect(builtInNames()).toEqual(data!.map((row) => row.name));
  });

  it("are built-in for everyone and own for the owner only", async () => {
    const created = await ada
      .from("summary_templates")
      .insert({ name: "Retro", category: "meeting", sections: [], user_id: ADA })
      .select()
      .single();
    expect(created.error).toBeNull();
    // The names beside the seeded built-in templates.
    const seeded = new Set(builtInNames());
    const names = async (client: SupabaseClient) =>
      (await client.from("summary_templates").select("name").order("name"))
        .data!.map((row) => row.name as string)
        .filter((name) => !seeded.has(name));
    expect(await names(ada)).toEqual(["Retro", "Sales call"]);
    expect(await names(bob)).toEqual(["Sales call"]);

    await bob.from("summary_templates").update({ name: "Mine now" }).eq("id", created.data!.id);
    await ada.from("summary_templates").update({ name: "Hijacked" }).eq("id", BUILT_IN);
    await ada.from("summary_templates").delete().eq("id", BUILT_IN);
    expect(await names(ada)).toEqual(["Retro", "Sales call"]);
    const forged = await bob
      .from("summary_templates")
      .insert({ name: "Fake built-in", category: "general", user_id: null });
    expect(forged.error).not.toBeNull();
  });

  it("keep one preference row per user that each write merges into", async () => {
    const upsert = (values: object) =>
      ada
        .from("user_template_prefs")
        .upsert({ user_id: ADA, ...values }, { onConflict: "user_id" });
    expect((await upsert({ starred_template_ids: [BUILT_IN] })).error).toBeNull();
    expect((await upsert({ default_template_id: BUILT_IN })).error).toBeNull();
    const { data } = await ada
      .from("user_template_prefs")
      .select("default_template_id, starred_template_ids")
      .eq("user_id", ADA)
      .maybeSingle();
    expect(data).toEqual({ default_template_id: BUILT_IN, starred_template_ids: [BUILT_IN] });
    expect((await bob.from("user_template_prefs").select("*")).data).toEqual([]);
  });
});
