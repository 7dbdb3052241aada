// Nested layers in the built main window in Chromium against the stand-in, at the main window's
// size and wide: each Escape closes exactly the topmost layer and the focus goes back to the
// control that opened it; a modal dialog opened inside a drawer covers the whole window.
import type { Locator, Page } from "playwright-core";
import { describe, expect, it, vi } from "vitest";
import { adaSuite, NO_DEVICE_APPS } from "./ada-suite";

const NARROW = { width: 450, height: 900 };
const WIDE = { width: 1280, height: 800 };
const SETTLE = { timeout: 30_000, interval: 100 };
const NOTE = "00000000-0000-4000-8000-000000000001";

/** Two layers, the second over the first, and the controls that opened each (none where the
 *  first opens from an element that takes no focus: the focus then rests on the page's body). */
interface Nesting {
  below: Locator;
  belowOpener: Locator | null;
  top: Locator;
  topOpener: Locator;
}

const takes = adaSuite(WIDE, { takesFolderPrefix: "velka-e2e-layers-" });

/** Whether `locator` (or with none, the body) has the focus; else what has it. */
const hasFocus = (page: Page, locator: Locator | null) =>
  (locator ?? page.locator("body")).evaluate((node) =>
    node === document.activeElement ? true : document.activeElement?.outerHTML.slice(0, 120),
  );

/** The header's recording button, named "Quick note" and during a take "Recording". */
const recordingButton = (page: Page) =>
  page.getByRole("banner").getByRole("button", { name: /^(Quick note|Recording)$/ });

function seedNote() {
  takes.standin.control.insertRows("notes", [
    {
      id: NOTE,
      user_id: takes.userId,
      title: "Weekly sync",
      status: "ready",
      transcript: "We ship on Friday.",
    },
  ]);
}

async function openNote(page: Page) {
  await page.goto(`${takes.session.server.origin}/notes/${NOTE}`);
  await page.getByTestId("note-chat-bar").getByRole("textbox").waitFor();
}

async function openSheet(page: Page): Promise<Locator> {
  await recordingButton(page).click();
  const sheet = page.getByTestId("recording-overlay");
  await sheet.and(page.locator('[data-shown="true"]')).waitFor();
  await sheet.getByText("Mic", { exact: true }).waitFor();
  return sheet;
}

const NESTINGS: Array<[string, (page: Page) => Promise<Nesting>]> = [
  [
    "the model picker in the note chat drawer",
    async (page) => {
      seedNote();
      await openNote(page);
      const bar = page.getByTestId("note-chat-bar").getByRole("textbox");
      await bar.press("Enter");
      const below = page.getByRole("dialog", { name: "Ask about this note" });
      const topOpener = below.getByTestId("model-picker");
      await topOpener.click();
      return {
        below,
        belowOpener: bar,
        top: page.getByRole("dialog", { name: "Choose Model" }),
        topOpener,
      };
    },
  ],
  [
    "a template's delete confirmation over the template drawer",
    async (page) => {
      takes.standin.control.insertRows("summary_templates", [
        { user_id: takes.userId, name: "Layered retro", category: "meeting", sections: [] },
      ]);
      await page.goto(`${takes.session.server.origin}/templates`);
      await page.getByRole("tab", { name: /My Templates/ }).click();
      await page.locator("[data-template-id]").getByText("Layered retro", { exact: true }).click();
      const below = page.getByRole("dialog", { name: "Layered retro" });
      const topOpener = below.getByRole("button", { name: "Delete" });
      await topOpener.click();
      return { below, belowOpener: null, top: page.getByRole("alertdialog"), topOpener };
    },
  ],
  [
    "the highlight dialog over the recording sheet",
    async (page) => {
      const below = await openSheet(page);
      await below.getByRole("button", { name: "Highlight" }).click();
      const topOpener = below.getByTestId("marker-chip").first();
      await topOpener.click();
      const top = page.getByRole("dialog", { name: /^Highlight · / });
      return {
        below,
        belowOpener: recordingButton(page),
        top,
        topOpener,
      };
    },
  ],
  [
    "the image viewer over the recording sheet",
    async (page) => {
      const below = await openSheet(page);
      await page.evaluate(async () => {
        const image = await (await fetch("/logo.png")).blob();
        const clipboard = new DataTransfer();
        clipboard.items.add(new File([image], "screenshot.png", { type: "image/png" }));
        document.dispatchEvent(
          new ClipboardEvent("paste", {
            clipboardData: clipboard,
            bubbles: true,
            cancelable: true,
          }),
        );
      });
      const topOpener = below.getByTestId("marker-chip").first();
      await topOpener.locator("img").waitFor();
      await topOpener.click();
      const top = page.getByTestId("marker-image-viewer");
      return {
        below,
        belowOpener: recordingButton(page),
        top,
        topOpener,
      };
    },
  ],
  [
    "the access menu over the share dialog",
    async (page) => {
      seedNote();
      await openNote(page);
      const menuButton = page.getByRole("button", { name: "Note menu" });
      await menuButton.click();
      await page.getByRole("menuitem", { name: "Share via Email" }).click();
      const below = page.getByRole("dialog", { name: "Share via Email" });
      const topOpener = below.getByRole("button", { name: "Only people invited" });
      await topOpener.click();
      return { below, belowOpener: menuButton, top: below.getByRole("menu"), topOpener };
    },
  ],
];

describe("nested layers", () => {
  it.each(
    [
      ["450 x 900", NARROW],
      ["wide", WIDE],
    ].flatMap(([size, viewport]) =>
      NESTINGS.map(([name, open]) => [name, size, viewport, open] as const),
    ),
  )("Escape on %s at %s closes one layer at a time", async (_name, _size, viewport, open) => {
    const { page } = await takes.signedInWindow(viewport as typeof WIDE, {
      commands: NO_DEVICE_APPS,
    });
    const { below, belowOpener, top, topOpener } = await open(page);
    await top.waitFor();
    await below.waitFor();

    await page.keyboard.press("Escape");
    await top.waitFor({ state: "detached" });
    expect(await below.isVisible()).toBe(true);
    await vi.waitFor(async () => expect(await hasFocus(page, topOpener)).toBe(true), SETTLE);

    await page.keyboard.press("Escape");
    await below.waitFor({ state: "detached" });
    await vi.waitFor(async () => expect(await hasFocus(page, belowOpener)).toBe(true), SETTLE);
  });

  it("draws a dialog opened in the chat drawer over the whole window, above the drawer", async () => {
    seedNote();
    const { page } = await takes.signedInWindow(WIDE, { commands: NO_DEVICE_APPS });
    await openNote(page);
    await page.getByTestId("note-chat-bar").getByRole("textbox").press("Enter");
    const drawer = page.getByRole("dialog", { name: "Ask about this note" });
    await drawer.getByTestId("model-picker").click();
    const picker = page.getByRole("dialog", { name: "Choose Model" });
    await picker.waitFor();
    expect(await page.getByTestId("dialog-backdrop").boundingBox()).toEqual({
      x: 0,
      y: 0,
      width: WIDE.width,
      height: WIDE.height,
    });
    const centre = await picker.boundingBox();
    const covering = await page.evaluate(
      ({ x, y }) =>
        document.elementFromPoint(x, y)?.closest('[role="dialog"]')?.ariaLabelledByElements?.[0]
          ?.textContent ?? null,
      { x: centre!.x + centre!.width / 2, y: centre!.y + 20 },
    );
    expect(covering).toBe("Choose Model");
  });
});
