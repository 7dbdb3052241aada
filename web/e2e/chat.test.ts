// The chat page against the hosted-service stand-in in headless Chromium, at the main window's
// size and wide: a first question makes a chat, streams its answer and lists the chat; reopening
// reads it back; "Copy formatted" fills both clipboard representations; a note shared with the
// user reaches the request as context; another user cannot chat about the first one's notes.
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { sidewaysOverflow } from "./layout";
import { pagesSuite } from "./pages-suite";
import { signInByForm } from "./sign-in";

const PASSWORD = "correct-horse";
const NARROW = { width: 450, height: 900 };
const WIDE = { width: 1280, height: 800 };
const ADA = "aaaaaaaa-0000-4000-8000-00000000000a";
const BOB = "bbbbbbbb-0000-4000-8000-00000000000b";
const ADA_NOTE = "00000000-0000-4000-8000-0000000000a1";
const BOB_SHARED = "00000000-0000-4000-8000-0000000000b1";
const screenshots = join(__dirname, "screenshots");

describe("the chat page against the service", () => {
  const suite = pagesSuite(WIDE, {
    clipboard: true,
    screenshots,
    seed: ({ control }) => {
      control.addUser({ id: ADA, email: "ada@example.com", password: PASSWORD });
      control.addUser({ id: BOB, email: "bob@example.com", password: PASSWORD });
      control.insertRows("notes", [
        { id: ADA_NOTE, user_id: ADA, title: "Ada's planning", status: "ready" },
        { id: BOB_SHARED, user_id: BOB, title: "Bob's roadmap", status: "ready" },
      ]);
      control.insertRows("user_settings", [{ user_id: ADA, chat_model: "quill-fast" }]);
      control.insertRows("note_shares", [
        { note_id: BOB_SHARED, owner_id: BOB, invited_emails: ["ada@example.com"] },
      ]);
    },
  });

  async function openChat(email: string, viewport = WIDE, path = "/chat"): Promise<Page> {
    const page = await suite.session.open("/login", { viewport });
    await signInByForm(page, email, PASSWORD);
    await page.goto(`${suite.session.server.origin}${path}`);
    await page.locator('[data-page="ChatPage"]').waitFor();
    return page;
  }

  const chatBodies = () =>
    suite.standin.control
      .requests()
      .filter((request) => request.path === "/functions/v1/chat")
      .map((request) => request.body as Record<string, unknown>);

  const composer = (page: Page) => page.getByRole("textbox", { name: /^Ask Velka/ });
  const answer = (page: Page) => page.locator('[data-role="assistant"][data-status="complete"]');

  async function ask(page: Page, question: string) {
    await composer(page).fill(question);
    await composer(page).press("Enter");
    await answer(page).last().getByText("Second point").waitFor();
  }

  it.each([
    ["narrow", NARROW],
    ["wide", WIDE],
  ])(
    "a first question makes, streams and lists a chat; reopening reads it back (%s)",
    async (name, viewport) => {
      const page = await openChat("ada@example.com", viewport);
      await page.getByRole("heading", { name: "How can I help you?" }).waitFor();
      await ask(page, "What did we plan?");
      await expect
        .poll(() => page.getByTestId("chat-title").textContent())
        .toBe("What did we plan?");
      expect(chatBodies()).toEqual([
        { message: "What did we plan?", timezone: expect.any(String), modelId: "quill-fast" },
      ]);
      const [stored] = suite.standin.control.rows("chats");
      await expect.poll(() => suite.standin.control.rows("chats")[0].status).toBe("idle");
      expect(await sidewaysOverflow(page)).toMatchObject({ main: 0 });
      await page.screenshot({ path: join(screenshots, `chat-answer-${name}.png`) });

      await page.getByRole("button", { name: "Chat history" }).click();
      const row = page.locator(`[data-chat-id="${String(stored.id)}"]`);
      await expect.poll(() => row.textContent()).toContain("What did we plan?");
      await page.waitForFunction(
        () => document.querySelector('[data-testid="chat-history"]')!.getAnimations().length === 0,
      );
      await page.screenshot({ path: join(screenshots, `chat-history-${name}.png`) });

      // Reopened from the history after a reload: the stored question and answer.
      await page.reload();
      await page.locator('[data-page="ChatPage"] [data-testid="chat-history"]').waitFor({
        state: "attached",
      });
      await page.getByRole("button", { name: "Chat history" }).click();
      await row.click();
      await answer(page).getByText("Second point").waitFor();
      await expect
        .poll(() => page.locator('[data-role="user"]').allTextContents())
        .toEqual(["What did we plan?"]);
      // A follow-up continues the same chat.
      await ask(page, "And then?");
      expect(chatBodies().at(-1)).toMatchObject({ chatId: stored.id, message: "And then?" });
      expect(suite.standin.control.rows("chats")).toHaveLength(1);
    },
  );

  it("copies an answer formatted: HTML and its markdown source", async () => {
    const page = await openChat("ada@example.com");
    await ask(page, "Format this");
    await page.getByRole("button", { name: "Copy formatted" }).click();
    await page.getByRole("button", { name: "Copied" }).waitFor();
    const clipboard = await page.evaluate(async () => {
      const [item] = await navigator.clipboard.read();
      return {
        html: await (await item.getType("text/html")).text(),
        text: await (await item.getType("text/plain")).text(),
      };
    });
    const [stored] = suite.standin.control
      .rows("chat_messages")
      .filter((row) => row.role === "assistant");
    expect(clipboard.text).toBe(stored.content);
    expect(clipboard.html).toContain("<strong>Answer</strong>");
    expect(clipboard.html).toContain("<li>First point</li>");
  });

  it.each([
    ["narrow", NARROW],
    ["wide", WIDE],
  ])(
    "a note shared with the user, chosen as context, reaches the request (%s)",
    async (name, viewport) => {
      const page = await openChat("ada@example.com", viewport);
      await page.getByRole("button", { name: /Add notes or a label as context/ }).click();
      await page.getByRole("tab", { name: "Shared" }).click();
      await page.getByRole("checkbox", { name: /Bob's roadmap/ }).click();
      await page.screenshot({ path: join(screenshots, `chat-context-${name}.png`) });
      await page.getByRole("button", { name: "Done" }).click();
      await ask(page, "What is on Bob's roadmap?");
      expect(chatBodies().at(-1)).toMatchObject({ noteIds: [BOB_SHARED] });
      const [chat] = suite.standin.control.rows("chats");
      expect(chat).toMatchObject({ note_id: BOB_SHARED, user_id: ADA });
    },
  );

  it.each([
    ["narrow", NARROW],
    ["wide", WIDE],
  ])(
    "keeps the picker folded after a send, and the start chips and the dialog's tab and search across views (%s)",
    async (_name, viewport) => {
      const page = await openChat("ada@example.com", viewport);
      /** The start view's reads of the recent notes so far. */
      const recentReads = () =>
        suite.standin.control
          .requests()
          .filter((request) => request.path === "/rest/v1/notes")
          .filter((request) => request.query.includes("status=eq.ready")).length;
      const recentChip = page.getByRole("button", { name: "Ada's planning" });
      await recentChip.waitFor();
      expect(recentReads()).toBe(1);

      // A recent note chosen: its chip shows, then folds into the summary.
      await recentChip.click();
      await page.getByTestId("context-summary").waitFor();
      // The dialog's tab and search, set once.
      await page.getByTestId("context-summary").click();
      await page.getByRole("button", { name: "Edit context" }).click();
      const dialog = page.getByRole("dialog", { name: "Add Context" });
      await dialog.getByRole("tab", { name: "Shared" }).click();
      await dialog.getByRole("textbox", { name: "Search notes..." }).fill("road");
      await dialog.getByRole("button", { name: "Done" }).click();
      expect(await page.getByTestId("context-note").count()).toBe(1);

      // Typing folds the picker; the send empties the input and the picker stays folded.
      await ask(page, "What is planned?");
      expect(chatBodies().at(-1)).toMatchObject({ noteIds: [ADA_NOTE] });
      await page.getByTestId("context-summary").waitFor();
      expect(await page.getByTestId("context-note").count()).toBe(0);

      // The conversation's picker opens the dialog on the tab and search left before.
      await page.getByTestId("context-summary").click();
      await page.getByRole("button", { name: "Edit context" }).click();
      expect(await dialog.getByRole("tab", { name: "Shared" }).getAttribute("aria-selected")).toBe(
        "true",
      );
      expect(await dialog.getByRole("textbox", { name: "Search notes..." }).inputValue()).toBe(
        "road",
      );
      await dialog.getByRole("checkbox", { name: /Bob's roadmap/ }).waitFor();
      await dialog.getByRole("button", { name: "Done" }).click();

      // Back on the start view: its chips without reading them again.
      await page.getByRole("button", { name: "Chat history" }).click();
      await page.getByRole("button", { name: "New Chat" }).click();
      await recentChip.waitFor();
      expect(recentReads()).toBe(1);
    },
  );

  it("another user cannot chat about the first one's notes", async () => {
    const page = await openChat("bob@example.com", WIDE, `/chat?noteId=${ADA_NOTE}`);
    await page.getByRole("heading", { name: "How can I help you?" }).waitFor();
    await expect.poll(() => new URL(page.url()).search).toBe("");
    expect(await page.getByTestId("context-summary").count()).toBe(0);
    const status = await page.evaluate(
      async ({ noteId, origin }) => {
        const key = Object.keys(localStorage).find((name) => name.endsWith("-auth-token"))!;
        const token = (JSON.parse(localStorage.getItem(key)!) as { access_token: string })
          .access_token;
        const response = await fetch(`${origin}/functions/v1/chat`, {
          method: "POST",
          headers: {
            "Content-Type": "application/json",
            "Authorization": `Bearer ${token}`,
            "Accept": "text/event-stream",
          },
          body: JSON.stringify({ message: "Tell me Ada's plans", noteIds: [noteId] }),
        });
        return response.status;
      },
      { noteId: ADA_NOTE, origin: suite.standin.url },
    );
    expect(status).toBe(403);
    expect(suite.standin.control.rows("chats")).toEqual([]);
  });
});
