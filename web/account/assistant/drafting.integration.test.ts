// Drafting, recall and the dictation clean-up against the hosted-service stand-in: the memory
// function's scripted "draft" and "query" actions, the chat function and "clean-speech".
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Standin } from "../../../tools/service-standin";
import {
  PASSWORD,
  signInPageClient,
  startPageStandin,
  stopPageStandin,
} from "../../platform/service/page-standin";
import { fusedContext } from "./activity-test-support";

let standin: Standin;

beforeAll(async () => {
  standin = await startPageStandin();
});
afterAll(() => stopPageStandin(standin));

beforeEach(async () => {
  standin.control.reset();
  vi.resetModules();
  vi.spyOn(console, "log").mockImplementation(() => undefined);
  standin.control.addUser({ email: "ada@example.com", password: PASSWORD });
  await signInPageClient();
});

const mail = fusedContext({
  app: "Mail",
  windowTitle: "Lunch with Dorla",
  thread: "Dorla: lunch friday?",
});

const bodiesTo = (path: string) =>
  standin.control
    .requests()
    .filter((request) => request.path === path)
    .map(({ body }) => body as Record<string, unknown>);

describe("drafting", () => {
  it("takes the draft action's text", async () => {
    standin.control.scriptMemoryAction("draft", { body: { text: "Friday works!", task: "reply" } });
    const { writeDraft } = await import("./drafting");
    const result = await writeDraft(mail, "reply", "say yes", { hasFocusedField: true });
    expect(result).toMatchObject({ text: "Friday works!", surface: "insert" });
    expect(bodiesTo("/functions/v1/memory")).toEqual([
      {
        action: "draft",
        kind: "reply",
        task: "reply",
        app: "Mail",
        windowTitle: "Lunch with Dorla",
        thread: "Dorla: lunch friday?",
        hint: "say yes",
        hasFocusedField: true,
      },
    ]);
  });

  it("falls back to a chat when the draft action fails, and deletes that chat", async () => {
    standin.control.scriptMemoryAction("draft", { status: 500, body: { error: "Model down" } });
    standin.control.scriptChat({ reply: "Friday works for me!" });
    const { writeDraft } = await import("./drafting");
    const result = await writeDraft(mail, "reply", null, { hasFocusedField: true });
    expect(result).toMatchObject({ text: "Friday works for me!", surface: "insert" });
    expect(bodiesTo("/functions/v1/chat")).toHaveLength(1);
    await vi.waitFor(() => {
      expect(standin.control.rows("chats")).toEqual([]);
      expect(standin.control.rows("chat_messages")).toEqual([]);
    });
  });
});

describe("recall", () => {
  it("answers from the query action with the present time", async () => {
    standin.control.scriptMemoryAction("query", {
      body: { answer: "On Monday.", memories: [], abstained: false, timeScope: null },
    });
    const { answerFromMemory } = await import("./drafting");
    await expect(answerFromMemory("when did we meet?")).resolves.toMatchObject({
      text: "On Monday.",
      surface: "hud",
    });
    const [body] = bodiesTo("/functions/v1/memory");
    expect(body).toMatchObject({ action: "query", query: "when did we meet?", limit: 12 });
    expect(body.context).toHaveProperty("now");
  });
});

describe("clean-speech", () => {
  it("sends the text alone and takes the cleaned text", async () => {
    standin.control.scriptFunction("clean-speech", { body: { text: "So, I think we should." } });
    const { cleanDictation } = await import("./dictation-controller");
    await expect(cleanDictation("so um I think we should")).resolves.toBe("So, I think we should.");
    expect(bodiesTo("/functions/v1/clean-speech")).toEqual([{ text: "so um I think we should" }]);
  });

  it.each([
    [
      "a failure status gives the local clean-up",
      { status: 502, body: { error: "Upstream" } },
      "so I think we should",
    ],
    [
      "an answer without text gives the text as dictated",
      { body: {} },
      "so um I think, , uh we should",
    ],
  ])("%s", async (_, answer, cleaned) => {
    standin.control.scriptFunction("clean-speech", answer);
    const { cleanDictation } = await import("./dictation-controller");
    await expect(cleanDictation("so um I think, , uh we should")).resolves.toBe(cleaned);
  });
});
