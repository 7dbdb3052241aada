// The note page against the hosted-service stand-in in headless Chromium, at the main window's
// size and wide: a pending note processed (the service's work ends by a control call and the
// summary and item arrive through the channel), a summary generated with a template and edited,
// a label added and removed, a meeting linked with the share question answered, an item completed
// from its dialog, a note chat streamed and resumed after reopening, and the note deleted with its
// audio removed only after the cascade. Screenshots go to e2e/screenshots/.
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { checkLayoutAndShoot } from "./layout";
import { adaSuite, NO_DEVICE_APPS } from "./ada-suite";

const NARROW = { width: 450, height: 900 };
const WIDE = { width: 1280, height: 800 };
type Viewport = typeof NARROW;
const VIEWPORTS: Array<[string, Viewport]> = [
  ["450 x 900", NARROW],
  ["1280 x 800", WIDE],
];
const SETTLE = { timeout: 15_000, interval: 100 };
const NOTE = "00000000-0000-4000-8000-000000000001";
const RETRO = "00000000-0000-4000-8000-0000000000f2";
const screenshots = join(__dirname, "screenshots");

const ada = adaSuite(WIDE);

/** A signed-in window at `viewport` showing the note. */
async function openNote(viewport: Viewport): Promise<Page> {
  const { page } = await ada.signedInWindow(viewport, { commands: NO_DEVICE_APPS });
  await page.goto(`${ada.session.server.origin}/notes/${NOTE}`);
  await page.locator('[data-page="NotePage"][data-note-status]').waitFor();
  return page;
}

const checkLayout = (page: Page, name: string, viewport: Viewport) =>
  checkLayoutAndShoot(page, join(screenshots, `${name}-${viewport.width}.png`), viewport);

function seedPendingNote() {
  const path = `${ada.userId}/take.ogg`;
  ada.standin.control.putObject("audio", path, Buffer.from("OggS"), { owner: ada.userId });
  const [audio] = ada.standin.control.insertRows("audio_files", [
    { user_id: ada.userId, storage_path: path, duration_sec: 60 },
  ]);
  ada.standin.control.insertRows("notes", [
    {
      id: NOTE,
      user_id: ada.userId,
      title: "Weekly sync",
      status: "pending",
      audio_file_id: audio.id,
      transcript: null,
    },
  ]);
  ada.standin.control.insertRows("summary_templates", [
    {
      id: RETRO,
      user_id: null,
      name: "Retro",
      category: "meeting",
      sections: [{ title: "Wins", description: "What went well" }],
    },
  ]);
  ada.standin.control.insertRows("labels", [
    { user_id: ada.userId, name: "Urgent", color: "Teal" },
  ]);
  ada.standin.control.insertRows("calendar_events", [
    {
      user_id: ada.userId,
      title: "Design review",
      start_time: new Date(Date.now() - 3_600_000).toISOString(),
      end_time: new Date(Date.now() - 1_800_000).toISOString(),
      attendees: [
        { displayName: "Ada", email: "ada@example.com", responseStatus: "accepted", self: true },
        {
          emailAddress: { name: "Grace", address: "grace@example.com" },
          status: { response: "tentative" },
        },
      ],
    },
  ]);
}

/** What the hosted pipeline leaves once it has processed the note. */
function finishPipeline() {
  ada.standin.control.sql("UPDATE public.notes SET transcript = $2 WHERE id = $1", [
    NOTE,
    "We ship on Friday.\nGrace books the room.",
  ]);
  ada.standin.control.insertRows("note_summaries", [
    {
      note_id: NOTE,
      user_id: ada.userId,
      title: "Weekly sync",
      content: "## Plan\n\n- Ship on **Friday**",
    },
  ]);
  ada.standin.control.insertRows("tasks", [
    { user_id: ada.userId, note_id: NOTE, description: "Book the room", urgency: "medium" },
  ]);
  ada.standin.control.finishProcessing(NOTE, "ready");
}

const noteRow = () => ada.standin.control.rows("notes").find((row) => row.id === NOTE);

describe("the note page", () => {
  it.each(VIEWPORTS)(
    "at %s processes, summarizes, labels, links, acts, chats and deletes",
    async (_label, viewport) => {
      seedPendingNote();
      const page = await openNote(viewport);

      // A pending note processed: the status arrives through the note's channel.
      await page.getByText("Ready to generate notes").waitFor();
      await expect.poll(() => page.getByTestId("note-chat-bar").count()).toBe(0);
      await page.getByRole("button", { name: "Generate Notes" }).click();
      await page.getByText("Processing your note...").waitFor();
      await expect.poll(() => noteRow()?.status, SETTLE).toBe("processing");
      finishPipeline();
      await page.getByText("Ship on").waitFor(SETTLE);
      await page.getByTestId("open-items-badge").getByText("1").waitFor();
      await page.getByTestId("note-chat-bar").waitFor();
      await checkLayout(page, "note-page-recall", viewport);

      // A summary generated with a template, then edited.
      await page.getByRole("button", { name: "Generate summary with template" }).click();
      const drawer = page.getByRole("dialog", { name: "Select a Template" });
      await drawer.getByRole("button", { name: /^Retro/ }).click();
      await drawer.getByText("Sections (1)").waitFor();
      await checkLayout(page, "note-page-template", viewport);
      await drawer.getByRole("button", { name: "Generate Summary" }).click();
      const retroChip = page.getByTestId("summary-chips").getByRole("button", { name: "Retro" });
      await expect.poll(() => retroChip.getAttribute("aria-pressed"), SETTLE).toBe("true");
      await page.getByRole("heading", { name: "Wins" }).waitFor();
      await retroChip.click();
      await page.getByRole("menuitem", { name: "Edit Summary" }).click();
      const editor = page.getByRole("textbox", { name: "Summary", exact: true });
      await editor.locator("h2").waitFor();
      await editor.getByText("We ship on Friday.").click();
      // The block of the selection, and whether it lies in a quote.
      const caret = () =>
        page.evaluate(() => {
          const node = getSelection()?.anchorNode;
          const element = node instanceof Element ? node : node?.parentElement;
          return {
            block: element?.closest("p,h1,h2,h3")?.tagName,
            quoted: Boolean(element?.closest("blockquote")),
          };
        });
      const cycle: Array<string | undefined> = [];
      for (let press = 0; press < 4; press++) {
        await page.getByRole("button", { name: "Heading" }).click();
        cycle.push((await caret()).block);
      }
      expect(cycle).toEqual(["H1", "H2", "H3", "P"]);
      await page.getByRole("button", { name: "Blockquote" }).click();
      expect((await caret()).quoted).toBe(true);
      await page.getByRole("button", { name: "Blockquote" }).click();
      expect(await caret()).toEqual({ block: "P", quoted: false });
      await page.keyboard.press("End");
      await page.keyboard.type(" — agreed");
      await page.getByRole("textbox", { name: "Summary title" }).fill("Retro notes");
      await checkLayout(page, "note-page-editor", viewport);
      await page.getByRole("button", { name: "Save" }).click();
      await page.getByRole("heading", { name: "Retro notes" }).waitFor();
      const retro = () =>
        ada.standin.control.rows("note_summaries").find((row) => row.template_id === RETRO);
      await expect.poll(() => retro()?.title).toBe("Retro notes");
      expect(retro()?.content).toBe("## Wins\n\nWe ship on Friday. — agreed");

      // A label added and removed.
      await page.getByRole("button", { name: "Add labels" }).click();
      await page
        .getByRole("dialog", { name: "Labels" })
        .getByRole("button", { name: "Urgent" })
        .click();
      await page
        .getByRole("dialog", { name: "Labels" })
        .getByRole("button", { name: "Done" })
        .click();
      const pill = page.getByTestId("labels-row").locator('[data-label-color="teal"]');
      await pill.getByText("Urgent").waitFor();
      expect(ada.standin.control.rows("note_labels")).toHaveLength(1);
      await page.getByRole("button", { name: "Remove Urgent" }).click();
      await page.getByRole("button", { name: "Add labels" }).waitFor();
      await expect.poll(() => ada.standin.control.rows("note_labels").length).toBe(0);

      // A meeting linked and the share question answered.
      await page.getByRole("button", { name: "Link to a meeting" }).click();
      await page.getByRole("button", { name: /Design review/ }).click();
      const question = page.getByRole("alertdialog", { name: "Share with attendees?" });
      await question.getByRole("button", { name: "Share Note" }).click();
      const share = page.getByRole("dialog", { name: "Share via Email" });
      await share.getByText("grace@example.com").waitFor();
      await share.getByRole("button", { name: "Close" }).click();
      await page.getByRole("button", { name: "2 attendees" }).click();
      await page.getByTestId("attendee-list").getByText("Ada (you)").waitFor();
      await checkLayout(page, "note-page-attendees", viewport);
      await page.getByRole("button", { name: "2 attendees" }).click({ force: true });
      expect(ada.standin.control.rows("note_calendar_events")).toHaveLength(1);

      // An item completed from its dialog.
      await page.getByRole("tab", { name: /^Action/ }).click();
      await page.getByText("Book the room").first().click();
      await page
        .getByRole("dialog", { name: "Book the room" })
        .getByRole("button", { name: "Mark as Complete" })
        .click();
      const task = () => ada.standin.control.rows("tasks")[0];
      await expect.poll(() => task().status, SETTLE).toBe("completed");
      await expect.poll(() => page.getByRole("dialog", { name: "Book the room" }).count()).toBe(0);
      await expect.poll(() => page.getByTestId("open-items-badge").count()).toBe(0);

      // A note chat question streamed, then resumed after reopening.
      ada.standin.control.scriptChat({ reply: "It ships on **Friday**.", deltaSize: 5 });
      const question1 = page.getByTestId("note-chat-bar").getByRole("textbox");
      await question1.fill("When do we ship?");
      await question1.press("Enter");
      const answer = page.locator('[data-role="assistant"][data-status="complete"]');
      await answer.getByText("Friday").waitFor(SETTLE);
      await checkLayout(page, "note-page-chat", viewport);
      await page.reload();
      await page.locator('[data-page="NotePage"][data-note-status="ready"]').waitFor();
      await page.getByTestId("note-chat-bar").getByRole("textbox").fill("And the room?");
      await page.getByTestId("note-chat-bar").getByRole("textbox").press("Enter");
      await page.getByText("When do we ship?").waitFor(SETTLE);
      await expect.poll(() => answer.count(), SETTLE).toBe(2);
      const chatBodies = ada.standin.control
        .requests()
        .filter((request) => request.path === "/functions/v1/chat")
        .map((request) => request.body as { chatId?: string; noteIds?: string[] });
      const [chat] = ada.standin.control.rows("chats");
      expect(chatBodies.map((body) => body.chatId)).toEqual([undefined, chat.id]);
      expect(chatBodies[0].noteIds).toEqual([NOTE]);

      // The note deleted: a refused cascade keeps everything; then the note and its audio go.
      ada.standin.control.injectFault({
        match: "/rpc/delete_note_cascade",
        status: 500,
        body: { message: "busy" },
      });
      const deleteNote = async () => {
        await page.keyboard.press("Escape");
        await page.getByRole("button", { name: "Note menu" }).click();
        await page.getByRole("menuitem", { name: "Delete Note" }).click();
        await page
          .getByRole("alertdialog", { name: "Delete Note" })
          .getByRole("button", { name: "Delete" })
          .click();
      };
      await deleteNote();
      await page.getByText("Couldn't delete the note.").waitFor();
      expect(ada.standin.control.objects("audio")).toHaveLength(1);
      await deleteNote();
      await page.locator('[data-page="NotesListPage"]').waitFor(SETTLE);
      expect(noteRow()).toBeUndefined();
      expect(ada.standin.control.rows("audio_files")).toEqual([]);
      expect(ada.standin.control.objects("audio")).toEqual([]);
      expect(chatBodies[0].noteIds).toEqual([NOTE]);
      await page.close();
    },
    120_000,
  );
});

/** A processed note with a transcript of two speakers, the first with an empty stored name, and a
 *  highlight recorded without a colour. */
function seedReadyNote() {
  ada.standin.control.insertRows("notes", [
    {
      id: NOTE,
      user_id: ada.userId,
      title: "Weekly sync",
      status: "ready",
      transcript: "We ship on Friday.\nGrace books the room.",
      transcript_json: {
        utterances: [
          { speaker: "A", start: 0, end: 4, text: "We ship on Friday." },
          { speaker: "B", start: 5, end: 9, text: "Grace books the room." },
        ],
      },
      speaker_labels: { A: "", B: "Grace" },
    },
  ]);
  ada.standin.control.insertRows("recording_markers", [
    {
      id: "00000000-0000-4000-8000-0000000000e1",
      user_id: ada.userId,
      note_id: NOTE,
      timestamp_sec: 5,
      type: "tag",
      label: "Decision",
    },
  ]);
}

describe("a processed note", () => {
  it.each(VIEWPORTS)(
    "at %s names a speaker stored with an empty name and draws an uncoloured marker red",
    async (_label, viewport) => {
      seedReadyNote();
      await ada.session.allowClipboard();
      const page = await openNote(viewport);
      await page.getByRole("tab", { name: "Capture" }).click();
      const speaker = page.locator("#note-utt-0").getByRole("button", { name: "A", exact: true });
      await speaker.waitFor();
      expect((await speaker.boundingBox())?.width).toBeGreaterThan(0);

      const red = "rgb(248, 113, 113)";
      const markers = page.getByRole("button", { name: /00:05\s*Decision/ });
      await expect.poll(() => markers.count()).toBe(2);
      for (const marker of await markers.all()) {
        const flag = await marker.locator("svg").evaluate((icon) => getComputedStyle(icon).color);
        expect(flag).toBe(red);
      }
      const border = await markers
        .last()
        .evaluate((entry) => getComputedStyle(entry).borderLeftColor);
      expect(border).toBe(red);
      await checkLayout(page, "note-page-capture", viewport);

      await page.getByRole("button", { name: "Copy transcript" }).click();
      await expect
        .poll(() => page.evaluate(() => navigator.clipboard.readText()))
        .toBe("[00:00] A: We ship on Friday.\n\n[00:05] Grace: Grace books the room.");
      await speaker.click();
      const naming = page.getByRole("dialog", { name: "Name this speaker" });
      await naming.waitFor();
      expect(await naming.getByRole("textbox").getAttribute("placeholder")).toBe("A");
    },
  );

  it.each(VIEWPORTS)(
    "at %s shows a failed answer with Retry and leaves the bar one line tall after a send",
    async (_label, viewport) => {
      seedReadyNote();
      const page = await openNote(viewport);
      const bar = page.getByTestId("note-chat-bar").getByRole("textbox");
      const drawer = page.getByRole("dialog", { name: "Ask about this note" });
      const height = () => bar.evaluate((element) => element.getBoundingClientRect().height);
      await bar.waitFor();
      const oneLine = await height();

      // The drawer opened and closed once: the bar's own input must still fit its text.
      await bar.press("Enter");
      await drawer.waitFor();
      await drawer.getByRole("button", { name: "Close" }).click();
      await drawer.waitFor({ state: "detached" });
      await bar.fill("One\nTwo\nThree");
      await expect.poll(height).toBeGreaterThan(oneLine * 2);

      // The answer fails right after it began: its failure and Retry show, no empty bubble.
      ada.standin.control.scriptChat({ deltas: [], ending: "error", times: 1 });
      await bar.press("Enter");
      const failed = drawer.locator('[data-role="assistant"][data-status="error"]');
      await failed.getByText("Couldn't generate a response.").waitFor(SETTLE);
      expect(await failed.locator(".bg-background-secondary").count()).toBe(0);
      await checkLayout(page, "note-chat-failed", viewport);
      await failed.getByRole("button", { name: "Retry" }).click();
      await drawer
        .locator('[data-role="assistant"][data-status="complete"]')
        .getByText("Second point")
        .waitFor(SETTLE);
      expect(await drawer.locator('[data-role="user"]').allTextContents()).toEqual([
        "One\nTwo\nThree",
        "One\nTwo\nThree",
      ]);

      await drawer.getByRole("button", { name: "Close" }).click();
      await drawer.waitFor({ state: "detached" });
      expect(await bar.inputValue()).toBe("");
      expect(await height()).toBe(oneLine);
    },
  );
});
