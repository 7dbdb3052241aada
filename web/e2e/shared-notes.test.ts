// Shared notes against the hosted-service stand-in in headless Chromium, with three users, at the
// main window's size and wide: Ada shares a note with Bob's address; Bob finds it under "/shared",
// opens it, copies a summary (both clipboard forms), adds it to his notes once and asks about it;
// Cy, not invited, is refused until Ada opens the share to anyone with the link.
import { join } from "node:path";
import { createClient } from "@supabase/supabase-js";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { sidewaysOverflow } from "./layout";
import { pagesSuite } from "./pages-suite";
import { PASSWORD, signInByForm } from "./sign-in";

const NARROW = { width: 450, height: 900 };
const WIDE = { width: 1280, height: 800 };
const ADA = "aaaaaaaa-0000-4000-8000-00000000000a";
const BOB = "bbbbbbbb-0000-4000-8000-00000000000b";
const CY = "cccccccc-0000-4000-8000-00000000000c";
const NOTE = "00000000-0000-4000-8000-0000000000a1";
const TITLE = "Roadmap <Q1> & plans";
const ACCESS_TEXT = "Access restricted. This note is only accessible to invited people.";
const screenshots = join(__dirname, "screenshots");

describe("shared notes against the service", () => {
  const suite = pagesSuite(WIDE, {
    clipboard: true,
    screenshots,
    seed: ({ control }) => {
      control.addUser({ id: ADA, email: "ada@example.com", password: PASSWORD });
      control.addUser({ id: BOB, email: "bob@example.com", password: PASSWORD });
      control.addUser({ id: CY, email: "cy@example.com", password: PASSWORD });
      control.insertRows("user_settings", [{ user_id: ADA, display_name: "Ada Lovelace" }]);
      control.insertRows("notes", [
        {
          id: NOTE,
          user_id: ADA,
          title: TITLE,
          status: "ready",
          created_at: new Date().toISOString(),
        },
      ]);
      const [template] = control.insertRows("summary_templates", [
        { user_id: null, name: "Decisions" },
      ]);
      control.insertRows("note_summaries", [
        {
          note_id: NOTE,
          user_id: ADA,
          content: "## Goals\n\n- **Ship** the beta\n- Hire two engineers",
          template_id: template.id,
        },
      ]);
    },
  });

  /** Ada's calls of "share-note", as her share dialog makes them. */
  async function adaShares(body: Record<string, unknown>) {
    const client = createClient(suite.standin.url, suite.standin.anonKey, {
      auth: { persistSession: false, autoRefreshToken: false },
    });
    const { data } = await client.auth.signInWithPassword({
      email: "ada@example.com",
      password: PASSWORD,
    });
    const response = await fetch(`${suite.standin.url}/functions/v1/share-note`, {
      method: "POST",
      headers: {
        "Authorization": `Bearer ${data.session?.access_token}`,
        "apikey": suite.standin.anonKey,
        "Content-Type": "application/json",
      },
      body: JSON.stringify({ note_id: NOTE, ...body }),
    });
    expect(response.status).toBe(200);
    const { share } = (await response.json()) as { share: { share_token: string } };
    return share.share_token;
  }

  async function signIn(email: string, viewport: { width: number; height: number }) {
    await suite.session.startSignedOut();
    const page = await suite.session.open("/login", { viewport });
    await signInByForm(page, email, PASSWORD);
    return page;
  }

  const shot = (page: Page, name: string) =>
    page.screenshot({ path: join(screenshots, `shared-notes-${name}.png`) });

  it.each([
    ["narrow", NARROW],
    ["wide", WIDE],
  ])("three users: invited, refused, then let in by the link (%s)", async (name, viewport) => {
    const token = await adaShares({ access_mode: "only_invited", emails: ["Bob@Example.com"] });

    // Bob finds the share in his list and opens it.
    const bob = await signIn("bob@example.com", viewport);
    await bob.goto(`${suite.session.server.origin}/shared`);
    const row = bob.locator(`[data-share-token="${token}"]`);
    await row.waitFor();
    expect(await row.innerText()).toContain(TITLE);
    expect(await row.innerText()).toContain("Ada Lovelace");
    expect(await sidewaysOverflow(bob)).toMatchObject({ main: 0 });
    await shot(bob, `list-${name}`);
    await row.click();
    await bob.getByRole("heading", { name: TITLE }).waitFor();
    expect(new URL(bob.url()).pathname).toBe(`/shared/${token}`);
    await bob.getByRole("tab", { name: "Decisions" }).waitFor();
    await bob.getByText("Hire two engineers").waitFor();
    expect(await sidewaysOverflow(bob)).toMatchObject({ main: 0 });
    await shot(bob, `note-${name}`);

    // The rich-text copy: HTML with the title escaped, and the markdown under a title line.
    await bob.getByRole("button", { name: "Copy as Rich Text (for Docs, Word, Mail, …)" }).click();
    await bob
      .getByRole("button", { name: "Copy as Rich Text (for Docs, Word, Mail, …)" })
      .getByText("Copied")
      .waitFor();
    const clipboard = await bob.evaluate(async () => {
      const [item] = await navigator.clipboard.read();
      return {
        html: await (await item.getType("text/html")).text(),
        text: await (await item.getType("text/plain")).text(),
      };
    });
    expect(clipboard.text).toBe(
      `# ${TITLE}\n\n## Goals\n\n- **Ship** the beta\n- Hire two engineers`,
    );
    expect(clipboard.html).toContain("<h1>Roadmap &lt;Q1&gt; &amp; plans</h1>");
    expect(clipboard.html).toContain("<strong>Ship</strong>");
    // The markdown copy: the same text alone.
    await bob.evaluate(() => navigator.clipboard.writeText(""));
    await bob.getByRole("button", { name: "Copy as Markdown" }).click();
    await bob.getByRole("button", { name: "Copy as Markdown" }).getByText("Copied").waitFor();
    expect(await bob.evaluate(() => navigator.clipboard.readText())).toBe(clipboard.text);

    // Adding it, once.
    const add = bob.getByRole("button", { name: "Add to my notes" });
    await add.click();
    const added = bob.getByRole("button", { name: "Added to your notes" });
    await added.waitFor();
    expect(await added.isDisabled()).toBe(true);
    const copies = () =>
      suite.standin.control.rows("notes").filter((note) => note.source_note_id === NOTE);
    expect(copies()).toMatchObject([{ user_id: BOB, title: TITLE, audio_file_id: null }]);
    await bob.reload();
    await bob.getByRole("button", { name: "Added to your notes" }).waitFor();
    expect(copies()).toHaveLength(1);
    // The copy is Bob's own note, with the summary and without audio.
    const notePage = await suite.session.open(`/notes/${String(copies()[0].id)}`, { viewport });
    await notePage.locator('[data-page="NotePage"][data-note-status="ready"]').waitFor();
    await notePage.getByText("Hire two engineers").waitFor();
    await notePage.close();

    // Asking about it in the side panel.
    await bob.getByRole("button", { name: "Ask about this note" }).click();
    const question = bob.getByRole("textbox", { name: "Ask something..." });
    await question.fill("What are the goals?");
    await question.press("Enter");
    await bob.locator('[data-role="assistant"]').getByText("Second point").waitFor();
    const chatBodies = suite.standin.control
      .requests()
      .filter((request) => request.path === "/functions/v1/chat")
      .map((request) => request.body);
    expect(chatBodies).toEqual([
      { message: "What are the goals?", timezone: expect.any(String), noteIds: [NOTE] },
    ]);
    await shot(bob, `chat-${name}`);

    // Cy is not invited: the access text and nothing of the note.
    const cy = await signIn("cy@example.com", viewport);
    await cy.goto(`${suite.session.server.origin}/shared/${token}`);
    await cy.getByRole("heading", { name: ACCESS_TEXT }).waitFor();
    expect(await cy.getByText("Hire two engineers").count()).toBe(0);
    expect(await cy.getByText(TITLE).count()).toBe(0);
    await shot(cy, `refused-${name}`);

    // Ada opens the share to anyone with the link: Cy reads it.
    await adaShares({ access_mode: "anyone_with_link" });
    await cy.reload();
    await cy.getByRole("heading", { name: TITLE }).waitFor();
    await cy.getByText("Hire two engineers").waitFor();
  });
});
