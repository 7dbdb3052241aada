// The chat page against the service stand-in: paging the history, the "noteId" parameter, the
// context rules with the fold, both retries, and a delete the service refuses.
import { act, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, useLocation } from "react-router";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Standin } from "../../../tools/service-standin";
import { PASSWORD, startPageStandin, stopPageStandin } from "../../platform/service/page-standin";

const NOTE = "00000000-0000-4000-8000-000000000001";

// Every read goes to the stand-in: allow for a busy machine.
configure({ asyncUtilTimeout: 5_000 });

let standin: Standin;
let userId: string;

/** Reports the end marker in view as soon as it is observed, as a tall window would. */
class MarkerAlwaysVisible {
  constructor(private readonly report: IntersectionObserverCallback) {}
  observe() {
    queueMicrotask(() =>
      this.report(
        [{ isIntersecting: true } as IntersectionObserverEntry],
        this as unknown as IntersectionObserver,
      ),
    );
  }
  disconnect() {}
  unobserve() {}
}

beforeAll(async () => {
  standin = await startPageStandin();
});
afterAll(() => stopPageStandin(standin));

beforeEach(() => {
  standin.control.reset();
  userId = standin.control.addUser({ email: "ada@example.com", password: PASSWORD }).id;
  standin.control.insertRows("notes", [
    { id: NOTE, user_id: userId, title: "Standup", status: "ready" },
  ]);
  vi.stubGlobal("IntersectionObserver", MarkerAlwaysVisible);
  vi.resetModules();
});

function Address() {
  return <output data-testid="address">{useLocation().search}</output>;
}

async function openPage(path = "/chat") {
  const { serviceClient } = await import("../../platform/service/client");
  await serviceClient.auth.signInWithPassword({ email: "ada@example.com", password: PASSWORD });
  const { ChatPage } = await import("./ChatPage");
  const { ToastProvider } = await import("../../platform/providers/ToastProvider");
  const { ThemeProvider } = await import("../../platform/providers/ThemeProvider");
  const { signedInAs } = await import("../../platform/providers/test-support");
  const WithAuth = signedInAs(userId);
  render(
    <MemoryRouter initialEntries={[path]}>
      <WithAuth>
        <ThemeProvider>
          <ToastProvider>
            <ChatPage />
            <Address />
          </ToastProvider>
        </ThemeProvider>
      </WithAuth>
    </MemoryRouter>,
  );
  await screen.findByText("How can I help you?");
}

function seedChats(count: number) {
  const rows = Array.from({ length: count }, (_, index) => ({
    user_id: userId,
    title: `Chat ${index + 1}`,
    updated_at: new Date(Date.UTC(2026, 0, 1, 0, count - index)).toISOString(),
  }));
  standin.control.insertRows("chats", rows);
}

const chatReads = () =>
  standin.control
    .requests()
    .filter((request) => request.method === "GET" && request.path === "/rest/v1/chats");

const composer = () => screen.getByRole("textbox", { name: /^Ask Velka/ });

async function ask(question: string) {
  await userEvent.type(composer(), `${question}{Enter}`);
}

describe("the history", () => {
  it.each([
    [20, 2],
    [21, 2],
    [45, 3],
  ])("lists %i chats in %i reads, then stops", async (count, reads) => {
    seedChats(count);
    await openPage();
    // Generous waits: each page is a request to the stand-in, slow on a busy machine.
    await waitFor(() => expect(document.querySelectorAll("[data-chat-id]")).toHaveLength(count), {
      timeout: 10_000,
    });
    await waitFor(() => expect(screen.queryByTestId("chats-end")).toBeNull(), { timeout: 10_000 });
    expect(chatReads()).toHaveLength(reads);
  });

  it("reads a page that failed again only after a pause", async () => {
    seedChats(25);
    standin.control.injectFault({ match: "/rest/v1/chats", method: "GET", skip: 1, status: 500 });
    await openPage();
    await waitFor(() => expect(chatReads()).toHaveLength(2));
    await new Promise((resolve) => setTimeout(resolve, 1_000));
    expect(chatReads()).toHaveLength(2);
    await waitFor(() => expect(document.querySelectorAll("[data-chat-id]")).toHaveLength(25));
    expect(chatReads()).toHaveLength(3);
  });

  it("does not delete a chat when the service refuses, and says so", async () => {
    seedChats(1);
    standin.control.injectFault({ match: "/rest/v1/chats", method: "DELETE", status: 500 });
    await openPage();
    await userEvent.click(screen.getByRole("button", { name: "Chat history" }));
    await userEvent.click(screen.getByRole("button", { name: "Delete Chat" }));
    await userEvent.click(
      within(screen.getByRole("alertdialog")).getByRole("button", { name: "Delete" }),
    );
    await screen.findByText("Couldn't delete the chat.");
    expect(document.querySelectorAll("[data-chat-id]")).toHaveLength(1);
    expect(standin.control.rows("chats")).toHaveLength(1);
  });
});

describe("the context", () => {
  it("takes the noteId parameter's note and removes the parameter", async () => {
    await openPage(`/chat?noteId=${NOTE}&x=1`);
    await waitFor(() => expect(screen.getByTestId("context-summary")).toHaveTextContent("Standup"));
    expect(screen.getByTestId("address")).toHaveTextContent("");
  });

  it("ignores a noteId that names no readable note", async () => {
    await openPage("/chat?noteId=00000000-0000-4000-8000-0000000000ff");
    await waitFor(() => expect(screen.getByTestId("address")).toHaveTextContent(""));
    expect(screen.queryByTestId("context-summary")).toBeNull();
  });

  it("shows a chosen note's chip, folds after 500 ms, and a chosen label clears the notes", async () => {
    const [label] = standin.control.insertRows("labels", [{ user_id: userId, name: "Work" }]);
    standin.control.insertRows("note_labels", [
      { note_id: NOTE, label_id: label.id, user_id: userId },
    ]);
    await openPage();
    const standup = await screen.findByRole("button", { name: "Standup" });
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      fireEvent.click(standup);
      expect(screen.getByTestId("context-note")).toHaveTextContent("Standup");
      act(() => vi.advanceTimersByTime(499));
      expect(screen.queryByTestId("context-summary")).toBeNull();
      act(() => vi.advanceTimersByTime(1));
      expect(screen.getByTestId("context-summary")).toBeInTheDocument();
    } finally {
      vi.useRealTimers();
    }
    await userEvent.click(await screen.findByRole("button", { name: /Work/ }));
    expect(screen.getByTestId("context-label")).toHaveTextContent("Work");
    expect(screen.queryByTestId("context-summary")).toBeNull();
    await ask("About work?");
    await screen.findAllByText(/Second point/);
    const body = standin.control.requests().find((r) => r.path === "/functions/v1/chat")!.body;
    expect(body).toMatchObject({ labelId: label.id });
    expect(body).not.toHaveProperty("noteIds");
  });
});

describe("retries", () => {
  it("a question that could not be sent is retried in its own bubble", async () => {
    standin.control.scriptChat({ status: 500, times: 1 });
    await openPage();
    await ask("First try");
    await screen.findByText("Couldn't send.");
    await userEvent.click(screen.getByRole("button", { name: "Retry" }));
    await screen.findAllByText(/Second point/);
    expect(document.querySelectorAll('[data-role="user"]')).toHaveLength(1);
    expect(screen.queryByText("Couldn't send.")).toBeNull();
  });

  it.each([
    ["an error event", { ending: "error" as const }],
    ["an end without done", { ending: "none" as const }],
  ])("an answer cut by %s is kept, and its retry asks again below it", async (_case, script) => {
    standin.control.scriptChat({ ...script, times: 1 });
    await openPage();
    await ask("Tell me");
    await screen.findByText("Couldn't generate a response.");
    expect(composer()).toBeEnabled();
    await userEvent.click(screen.getByRole("button", { name: "Retry" }));
    await waitFor(() =>
      expect(
        document.querySelectorAll('[data-role="assistant"][data-status="complete"]'),
      ).toHaveLength(1),
    );
    expect(document.querySelectorAll('[data-role="user"]')).toHaveLength(2);
    expect(document.querySelectorAll('[data-role="assistant"][data-status="error"]')).toHaveLength(
      1,
    );
  });
});

describe("an open chat", () => {
  const CHAT = "00000000-0000-4000-8000-0000000000c1";
  const ANSWER = "00000000-0000-4000-8000-0000000000d2";

  function seedChat() {
    standin.control.insertRows("chats", [{ id: CHAT, user_id: userId, title: "Planning" }]);
    standin.control.insertRows("chat_messages", [
      {
        chat_id: CHAT,
        user_id: userId,
        role: "user",
        content: "What is next?",
        created_at: "2026-01-01T00:00:01Z",
      },
      {
        id: ANSWER,
        chat_id: CHAT,
        user_id: userId,
        role: "assistant",
        content: "The launch.",
        status: "complete",
        created_at: "2026-01-01T00:00:02Z",
      },
    ]);
  }

  async function openChat() {
    await openPage();
    await userEvent.click(screen.getByRole("button", { name: "Chat history" }));
    await userEvent.click(await screen.findByText("Planning"));
    await screen.findByText("The launch.");
  }

  const topics = () => standin.control.realtimeChannels().map((channel) => channel.topic);

  it("follows its new messages and its row by realtime until it is left", async () => {
    seedChat();
    await openChat();
    await waitFor(() =>
      expect(topics()).toEqual(
        expect.arrayContaining([`realtime:chat-messages-${CHAT}`, `realtime:chat-status-${CHAT}`]),
      ),
    );
    standin.control.insertRows("chat_messages", [
      {
        chat_id: CHAT,
        user_id: userId,
        role: "assistant",
        content: "Written elsewhere.",
        status: "complete",
        created_at: "2026-01-01T00:00:03Z",
      },
    ]);
    await screen.findByText("Written elsewhere.");
    standin.control.sql("UPDATE public.chats SET title = 'Launch plan' WHERE id = $1", [CHAT]);
    await waitFor(() => expect(screen.getByTestId("chat-title")).toHaveTextContent("Launch plan"));

    await userEvent.click(screen.getByRole("button", { name: "Chat history" }));
    await userEvent.click(screen.getByRole("button", { name: "New Chat" }));
    await waitFor(() => expect(topics().some((topic) => topic.endsWith(CHAT))).toBe(false));
  });

  it("reads its messages again on Refresh messages", async () => {
    seedChat();
    await openChat();
    // Edits of stored messages come by no channel: only a refresh shows them.
    standin.control.sql("UPDATE public.chat_messages SET content = $2 WHERE id = $1", [
      ANSWER,
      "The launch, moved to May.",
    ]);
    await standin.control.realtimeSettled();
    expect(screen.queryByText("The launch, moved to May.")).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Refresh messages" }));
    await screen.findByText("The launch, moved to May.");
    expect(screen.getByRole("button", { name: "Refresh messages" })).toBeEnabled();
  });

  it("reads Copied for 1600 ms after a copy, then the button's own label", async () => {
    seedChat();
    const writeText = vi.fn(async () => undefined);
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    await openChat();
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      await act(async () => {
        fireEvent.click(screen.getByRole("button", { name: "Copy" }));
      });
      expect(writeText).toHaveBeenCalledWith("The launch.");
      expect(screen.getByRole("button", { name: "Copied" })).toBeInTheDocument();
      act(() => vi.advanceTimersByTime(1599));
      expect(screen.getByRole("button", { name: "Copied" })).toBeInTheDocument();
      act(() => vi.advanceTimersByTime(1));
      expect(screen.queryByRole("button", { name: "Copied" })).toBeNull();
      expect(screen.getByRole("button", { name: "Copy" })).toBeInTheDocument();
    } finally {
      vi.useRealTimers();
      Reflect.deleteProperty(navigator, "clipboard");
    }
  });
});
