// The note page's hosted records as two users see them: summaries embedding their template's name
// and reached only by the note's owner, and "generate-summary" storing a summary with the chosen
// template and setting the note "ready", refusing notes and templates that are not the caller's.
import type { SupabaseClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startStandin, type Standin } from "./server";
import { ADA, addAdaAndBob, BOB, signedInClient } from "./testing/clients";

const NOTE = "00000000-0000-4000-8000-000000000001";
const BUILT_IN = "00000000-0000-4000-8000-0000000000f1";
const BOBS_TEMPLATE = "00000000-0000-4000-8000-0000000000f2";

let standin: Standin;
let ada: SupabaseClient;
let bob: SupabaseClient;

beforeAll(async () => {
  standin = await startStandin();
});
afterAll(() => standin.close());

beforeEach(async () => {
  const { control } = standin;
  control.reset();
  addAdaAndBob(standin);
  control.insertRows("notes", [
    {
      id: NOTE,
      user_id: ADA,
      title: "Weekly sync",
      status: "processing",
      transcript: "We agreed to ship on Friday.\nThen lunch.",
    },
  ]);
  control.insertRows("summary_templates", [
    {
      id: BUILT_IN,
      user_id: null,
      name: "Standup",
      sections: [
        { title: "Decisions", description: "" },
        { title: " ", description: "" },
      ],
    },
    { id: BOBS_TEMPLATE, user_id: BOB, name: "Bob's own" },
  ]);
  [ada, bob] = await Promise.all([
    signedInClient(standin, "ada@example.com"),
    signedInClient(standin, "bob@example.com"),
  ]);
});

describe("generate-summary", () => {
  it("stores a summary with the template and sets the note ready", async () => {
    const { error } = await ada.functions.invoke("generate-summary", {
      body: { noteId: NOTE, templateId: BUILT_IN },
    });
    expect(error).toBeNull();
    const { data } = await ada
      .from("note_summaries")
      .select("*, summary_templates(id, name)")
      .eq("note_id", NOTE);
    expect(data).toEqual([
      expect.objectContaining({
        template_id: BUILT_IN,
        title: "Weekly sync",
        content: "## Decisions\n\nWe agreed to ship on Friday.",
        summary_templates: { id: BUILT_IN, name: "Standup" },
      }),
    ]);
    expect(standin.control.rows("notes")[0].status).toBe("ready");
    expect(await bob.from("note_summaries").select("id")).toMatchObject({ data: [] });
  });

  it.each([
    ["another's note", () => bob, { noteId: NOTE, templateId: BUILT_IN }, 404, "Note not found"],
    [
      "another's template",
      () => ada,
      { noteId: NOTE, templateId: BOBS_TEMPLATE },
      404,
      "Template not found",
    ],
    ["no template", () => ada, { noteId: NOTE }, 400, "templateId is required"],
  ])("refuses %s", async (_case, client, body, status, message) => {
    const { error } = await client().functions.invoke("generate-summary", { body });
    const response = (error as { context: Response }).context;
    expect(response.status).toBe(status);
    expect(await response.json()).toEqual({ error: message });
    expect(standin.control.rows("note_summaries")).toEqual([]);
    expect(standin.control.rows("notes")[0].status).toBe("processing");
  });

  it("answers a scripted {error} and stores nothing", async () => {
    standin.control.scriptFunction("generate-summary", { body: { error: "Model busy" } });
    const { data, error } = await ada.functions.invoke("generate-summary", {
      body: { noteId: NOTE, templateId: BUILT_IN },
    });
    expect(error).toBeNull();
    expect(data).toEqual({ error: "Model busy" });
    expect(standin.control.rows("note_summaries")).toEqual([]);
  });
});
