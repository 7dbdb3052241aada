// The note chat against the service stand-in: which conversation it resumes, sending and the
// stream's failures, a note change mid-answer, and the model catalogue with the picker.
import { act, configure, render, renderHook, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Standin } from "../../../tools/service-standin";
import { PASSWORD, startPageStandin, stopPageStandin } from "../../platform/service/page-standin";

const NOTE = "00000000-0000-4000-8000-000000000001";
const OTHER = "00000000-0000-4000-8000-000000000002";
const ALONE = "00000000-0000-4000-8000-0000000000c1";
const PAIR = "00000000-0000-4000-8000-0000000000c2";

// Every read goes to the stand-in: allow for a busy machine.
configure({ asyncUtilTimeout: 5_000 });

let standin: Standin;
let userId: string;

beforeAll(async () => {
  standin = await startPageStandin();
});
afterAll(() => stopPageStandin(standin));

beforeEach(() => {
  standin.control.reset();
  userId = standin.control.addUser({ email: "ada@example.com", password: PASSWORD }).id;
  standin.control.insertRows("notes", [
    { id: NOTE, user_id: userId, title: "Standup" },
    { id: OTHER, user_id: userId, title: "Retro" },
  ]);
  vi.resetModules();
});

async function signedIn() {
  const { serviceClient } = await import("../../platform/service/client");
  await serviceClient.auth.signInWithPassword({ email: "ada@example.com", password: PASSWORD });
  standin.control.clearRequests();
}

async function noteChat(noteId: string) {
  await signedIn();
  const { useNoteChat } = await import("./use-note-chat");
  const { signedInAs } = await import("../../platform/providers/test-support");
  const hook = renderHook(({ id }) => useNoteChat(id), {
    initialProps: { id: noteId },
    wrapper: signedInAs(userId),
  });
  await waitFor(() => expect(hook.result.current.loadingHistory).toBe(false));
  return hook;
}

const chatBodies = () =>
  standin.control
    .requests()
    .filter((request) => request.path === "/functions/v1/chat")
    .map((request) => request.body as Record<string, unknown>);

function seedConversations() {
  standin.control.insertRows("chats", [
    { id: ALONE, user_id: userId, note_id: NOTE, updated_at: "2026-01-01T00:00:00Z" },
    { id: PAIR, user_id: userId, note_ids: [NOTE, OTHER], updated_at: "2026-02-01T00:00:00Z" },
  ]);
  standin.control.insertRows("chat_messages", [
    {
      chat_id: ALONE,
      user_id: userId,
      role: "user",
      content: "Q",
      created_at: "2026-01-01T00:00:01Z",
    },
    {
      chat_id: ALONE,
      user_id: userId,
      role: "assistant",
      content: "Half",
      status: "streaming",
      created_at: "2026-01-01T00:00:02Z",
    },
    {
      chat_id: ALONE,
      user_id: userId,
      role: "assistant",
      content: "Broke",
      status: "error",
      created_at: "2026-01-01T00:00:03Z",
    },
  ]);
}

describe("useNoteChat", () => {
  it("resumes the newest conversation about this note alone, not a newer one about two", async () => {
    seedConversations();
    const { result } = await noteChat(NOTE);
    expect(
      result.current.messages.map(({ role, content, status }) => [role, content, status]),
    ).toEqual([
      ["user", "Q", "complete"],
      ["assistant", "Half", "complete"],
      ["assistant", "Broke", "error"],
    ]);
    await act(() => result.current.send("More?"));
    expect(chatBodies()).toEqual([
      expect.objectContaining({ chatId: ALONE, message: "More?", noteIds: [NOTE] }),
    ]);
  });

  it("continues a resumed conversation whose messages could not be read", async () => {
    seedConversations();
    standin.control.injectFault({ match: "/rest/v1/chat_messages", status: 500 });
    const { result } = await noteChat(NOTE);
    expect(result.current.messages).toEqual([]);
    await act(() => result.current.send("Still there?"));
    expect(chatBodies()).toEqual([expect.objectContaining({ chatId: ALONE })]);
  });

  it("with conversations about several notes only, starts one and continues it", async () => {
    standin.control.insertRows("chats", [{ id: PAIR, user_id: userId, note_ids: [NOTE, OTHER] }]);
    const { result } = await noteChat(NOTE);
    expect(result.current.messages).toEqual([]);
    await act(() => result.current.send("First"));
    await act(() => result.current.send("Second"));
    const [first, second] = chatBodies();
    expect(first).not.toHaveProperty("chatId");
    const made = standin.control.rows("chats").find((chat) => chat.id !== PAIR)!;
    expect(second).toMatchObject({ chatId: made.id });
    expect(result.current.messages.map((message) => message.status)).toEqual([
      "complete",
      "complete",
      "complete",
      "complete",
    ]);
  });

  it("drops a history that arrives after the note changed", async () => {
    seedConversations();
    await signedIn();
    standin.control.injectFault({ match: "/rest/v1/chat_messages", hold: true });
    const { useNoteChat } = await import("./use-note-chat");
    const { signedInAs } = await import("../../platform/providers/test-support");
    const { result, rerender } = renderHook(({ id }) => useNoteChat(id), {
      initialProps: { id: NOTE },
      wrapper: signedInAs(userId),
    });
    await waitFor(() => expect(standin.control.heldRequests()).toHaveLength(1));
    rerender({ id: OTHER });
    await waitFor(() => expect(result.current.loadingHistory).toBe(false));
    standin.control.releaseHeld();
    await new Promise((resolve) => setTimeout(resolve, 200));
    expect(result.current.messages).toEqual([]);
  });

  it.each<[string, object, string[], string]>([
    [
      "a failure before the answer began: the question goes back to the input",
      { status: 500 },
      [],
      "Why?",
    ],
    [
      "a failure after it began: the partial answer is marked",
      { ending: "error" },
      ["complete", "error"],
      "",
    ],
    [
      "a body that ends without done: the answer is marked",
      { ending: "none" },
      ["complete", "error"],
      "",
    ],
  ])("%s", async (_case, script, statuses, input) => {
    standin.control.scriptChat({ ...script, times: 1 });
    const { result } = await noteChat(NOTE);
    await act(() => result.current.send("Why?"));
    expect(result.current.messages.map((message) => message.status)).toEqual(statuses);
    expect(result.current.input).toBe(input);
    expect(result.current.sending).toBe(false);
  });

  it("a note change while an answer streams aborts it without an error", async () => {
    standin.control.scriptChat({ chunkDelayMs: 150, times: 1 });
    const { result, rerender } = await noteChat(NOTE);
    let sent: Promise<boolean> | undefined;
    act(() => {
      sent = result.current.send("Long one");
    });
    await waitFor(() => expect(result.current.messages).toHaveLength(2));
    rerender({ id: OTHER });
    await act(() => sent!);
    await waitFor(() => expect(result.current.loadingHistory).toBe(false));
    expect(result.current.messages).toEqual([]);
    expect(result.current.input).toBe("");
    expect(result.current.sending).toBe(false);
  });
});

describe("the model catalogue and picker", () => {
  it("keeps the list for 300 seconds and reads again after", async () => {
    await signedIn();
    const { llmModelsService } = await import("./llm-models");
    const reads = () =>
      standin.control.requests().filter((request) => request.path === "/rest/v1/llm_models");
    let now = 1_000_000;
    const clock = () => now;
    expect((await llmModelsService("summary", clock)).map((model) => model.id)).toEqual([
      "quill-large",
      "scribe-2",
    ]);
    now += 300_000;
    expect((await llmModelsService("chat", clock)).map((model) => model.id)).toEqual([
      "quill-large",
      "quill-fast",
    ]);
    expect(reads()).toHaveLength(1);
    now += 1;
    await llmModelsService(undefined, clock);
    expect(reads()).toHaveLength(2);
  });

  it("shows Auto for an unknown value and lists the use case's models after Auto", async () => {
    await signedIn();
    const { ModelPicker } = await import("./ModelPicker");
    const chosen: string[] = [];
    render(<ModelPicker value="retired-1" useCase="summary" onChange={(id) => chosen.push(id)} />);
    const button = screen.getByTestId("model-picker");
    expect(button).toHaveTextContent("Auto");
    await userEvent.click(button);
    await waitFor(() =>
      expect(
        [...document.querySelectorAll("[data-model-id]")].map((row) =>
          row.getAttribute("data-model-id"),
        ),
      ).toEqual(["auto", "quill-large", "scribe-2"]),
    );
    expect(document.body.style.overflow).toBe("hidden");
    await userEvent.keyboard("{Escape}");
    expect(chosen).toEqual([]);
    expect(document.body.style.overflow).toBe("");
    await userEvent.click(button);
    await userEvent.click(await screen.findByText("Scribe 2"));
    expect(chosen).toEqual(["scribe-2"]);
  });
});
