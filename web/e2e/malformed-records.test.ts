// Pages fed malformed hosted records, against the hosted-service stand-in in headless Chromium at
// the main window's size and wide: a built-in template whose sections hold null and an own one
// with an untitled section, a note whose speaker names are not texts, and memory boards and a
// graph with broken entries. Each page shows what is well formed and stays usable.
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { adaSuite, NO_DEVICE_APPS } from "./ada-suite";
import { checkLayoutAndShoot } from "./layout";

const NARROW = { width: 450, height: 900 };
const WIDE = { width: 1280, height: 800 };
type Viewport = typeof NARROW;
const VIEWPORTS: Array<[string, Viewport]> = [
  ["450 x 900", NARROW],
  ["1280 x 800", WIDE],
];
const NOTE = "00000000-0000-4000-8000-00000000000b";
const screenshots = join(__dirname, "screenshots");

const ada = adaSuite(WIDE);

const signedInWindow = async (viewport: Viewport) =>
  (await ada.signedInWindow(viewport, { commands: NO_DEVICE_APPS })).page;

/** Watches the page's console for the record checks' lines. */
function recordLines(page: Page): string[] {
  const lines: string[] = [];
  page.on("console", (message) => {
    if (message.text().startsWith("[records]")) lines.push(message.text());
  });
  return lines;
}

const checkLayout = (page: Page, name: string, viewport: Viewport) =>
  checkLayoutAndShoot(page, join(screenshots, `${name}-${viewport.width}.png`), viewport);

describe("the templates page with malformed sections", () => {
  it.each(VIEWPORTS)("at %s lists every template and saves the own one", async (_, viewport) => {
    const [builtIn, own] = ada.standin.control.insertRows("summary_templates", [
      { user_id: null, name: "Broken built-in", category: "sales", sections: [null] },
      {
        user_id: ada.userId,
        name: "Half titled",
        category: "meeting",
        sections: [{ description: "no title" }, { title: "Decisions", description: "" }],
      },
    ]);
    const page = await signedInWindow(viewport);
    const lines = recordLines(page);
    await page.goto(`${ada.session.server.origin}/templates`);

    const card = (id: unknown) => page.locator(`[data-template-id="${String(id)}"]`);
    await card(builtIn.id).getByText("Adaptive summary").waitFor();
    await page.getByRole("tab", { name: /My Templates/ }).click();
    await card(own.id).getByText("1 section: Decisions").waitFor();
    await checkLayout(page, "malformed-templates", viewport);

    await card(own.id).getByText("Half titled").click();
    const drawer = page.getByRole("dialog");
    await drawer.getByRole("button", { name: "Edit" }).click();
    await drawer.getByRole("button", { name: "Save" }).click();
    await drawer.getByRole("button", { name: "Edit" }).waitFor();
    const stored = ada.standin.control.rows("summary_templates").find((row) => row.id === own.id);
    expect(stored?.sections).toEqual([{ title: "Decisions", description: "" }]);
    expect(lines).toEqual(
      expect.arrayContaining([
        `[records] summary_templates ${String(builtIn.id)}: dropped 1 of 1 malformed entries`,
        `[records] summary_templates ${String(own.id)}: dropped 1 of 2 malformed entries`,
      ]),
    );
  });
});

describe("a note whose speaker names are not texts", () => {
  it.each(VIEWPORTS)("at %s shows the transcript with the names that read", async (_, viewport) => {
    ada.standin.control.insertRows("notes", [
      {
        id: NOTE,
        user_id: ada.userId,
        title: "Odd names",
        status: "ready",
        transcript: "We ship on Friday.\nGrace books the room.",
        transcript_json: {
          utterances: [
            { speaker: "A", start: 0, end: 4, text: "We ship on Friday." },
            { speaker: "B", start: 5, end: 9, text: "Grace books the room." },
          ],
        },
        speaker_labels: { A: { name: "Ada" }, B: "Grace", A__1: 7 },
      },
    ]);
    const page = await signedInWindow(viewport);
    const lines = recordLines(page);
    await page.goto(`${ada.session.server.origin}/notes/${NOTE}`);
    await page.getByRole("tab", { name: "Capture" }).click();
    const speaker = (index: number, name: string) =>
      page.locator(`#note-utt-${index}`).getByRole("button", { name, exact: true });
    await speaker(0, "A").waitFor();
    await speaker(1, "Grace").waitFor();
    await checkLayout(page, "malformed-speaker-names", viewport);

    await speaker(0, "A").click();
    await page.getByRole("dialog", { name: "Name this speaker" }).waitFor();
    expect(lines).toEqual([`[records] notes ${NOTE}: dropped 2 of 3 malformed entries`]);
  });
});

describe("memory boards and a graph with broken entries", () => {
  it.each(VIEWPORTS)("at %s show the entries that read", async (_, viewport) => {
    ada.standin.control.sql(
      "UPDATE standin.memory_access SET can_use_memory = true WHERE user_id = $1",
      [ada.userId],
    );
    const good = { id: "m1", searchable_text: "Ada likes tea", protection_mode: "standard" };
    ada.standin.control.scriptMemoryAction("boards", {
      body: {
        boxes: [
          {
            key: "topic-tea",
            kind: "topic",
            title: "Tea",
            total: 3,
            items: [good, { id: "m2", searchable_text: { text: "x" } }, null],
          },
          { key: "topic-broken", kind: "topic", title: "Broken", total: 1, items: null },
          null,
        ],
      },
    });
    ada.standin.control.scriptMemoryAction("graph", {
      body: {
        nodes: [
          { id: "memory:m1", ref_id: "m1", kind: "memory", label: "Ada likes tea" },
          { id: "memory:m2", ref_id: "m2", kind: "memory", label: null },
          "entity:e1",
        ],
        edges: [
          { id: "g1", source: "memory:m1", target: "memory:m2", kind: "relation" },
          { id: "g2", source: "memory:m1", target: null, kind: "relation" },
        ],
      },
    });
    const page = await signedInWindow(viewport);
    const lines = recordLines(page);
    await page.goto(`${ada.session.server.origin}/memories`);
    const board = page.locator('[data-board="topic-tea"]');
    await board.getByText("Ada likes tea").waitFor();
    expect(await page.locator('[data-board="topic-broken"]').count()).toBe(0);
    await checkLayout(page, "malformed-memory-boards", viewport);

    await page.getByRole("button", { name: "Graph" }).click();
    await page.locator('[data-node-id="memory:m1"]').waitFor();
    expect(await page.locator("[data-node-id]").count()).toBe(1);
    expect(lines).toEqual(
      expect.arrayContaining([
        "[records] memory boards: dropped 2 of 3 malformed entries",
        "[records] memory board topic-tea: dropped 2 of 3 malformed entries",
        "[records] memory graph nodes: dropped 2 of 3 malformed entries",
        "[records] memory graph edges: dropped 1 of 2 malformed entries",
      ]),
    );
  });
});
