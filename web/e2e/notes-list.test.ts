// The notes list page against the hosted-service stand-in in headless Chromium, at the main
// window's size and wide: notes grouped by day, searched and narrowed by the date chips and a
// custom range; a note renamed, archived, unarchived and deleted; the label filter and manager;
// a note shared (invite-only at first, a person invited, the link copied); the upcoming meetings
// with their badges and "Join"; a device recording downloaded as Ogg; three notes merged from the
// bulk bar (the new note arriving by realtime); a pending recording uploaded again through tus.
// Screenshots go to e2e/screenshots/.
import { copyFileSync, mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Locator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { FakeRecordingEngine, TONE_TAKE } from "../recording/fake-recording-engine";
import { DesktopHost, type HostCommand } from "./desktop-host";
import { checkLayoutAndShoot } from "./layout";
import { adaSuite } from "./ada-suite";
import { PASSWORD } from "./sign-in";

const NARROW = { width: 450, height: 900 };
const WIDE = { width: 1280, height: 800 };
type Viewport = typeof NARROW;
const VIEWPORTS: Array<[string, Viewport]> = [
  ["450 x 900", NARROW],
  ["1280 x 800", WIDE],
];
const SETTLE = { timeout: 15_000, interval: 100 };
const DAY_MS = 86_400_000;
const screenshots = join(__dirname, "screenshots");

const ada = adaSuite(WIDE, { clipboard: true });

/** A window with the desktop host, signed in and showing the notes list. */
async function signedInList(
  viewport: Viewport,
  commands: Record<string, HostCommand> = {},
  {
    engine,
    prepare,
  }: { engine?: FakeRecordingEngine; prepare?: (page: Page) => Promise<unknown> } = {},
): Promise<{ page: Page; host: DesktopHost }> {
  const { page, host } = await ada.signedInWindow(viewport, { commands, engine, prepare });
  await page.getByRole("heading", { name: "Notes", exact: true }).waitFor();
  return { page, host };
}

const checkLayout = (page: Page, name: string, viewport: Viewport) =>
  checkLayoutAndShoot(
    page,
    join(screenshots, `notes-list-${name}-${viewport.width}.png`),
    viewport,
  );

const daysAgo = (days: number, hour = 10) => {
  const date = new Date(Date.now() - days * DAY_MS);
  date.setHours(hour, 0, 0, 0);
  return date;
};

const row = (page: Page, title: string) =>
  page.locator("[data-note-id]").filter({ has: page.getByText(title, { exact: true }) });
const shownTitles = (page: Page) =>
  page.locator("[data-note-id] span.line-clamp-2.text-sm").allTextContents();
const noteRow = (title: string) =>
  ada.standin.control.rows("notes").find((note) => note.title === title);

const LONG_LIST = 150;
const HOUR_MS = 3_600_000;
/** Every fifth title wraps onto a second line in the narrow window: rows differ in height. */
const longListTitle = (n: number) =>
  n % 5 === 0 ? `Note ${n}, a title long enough to wrap onto a second line` : `Note ${n}`;

function seedLongList() {
  const newest = Date.now();
  ada.standin.control.insertRows(
    "notes",
    Array.from({ length: LONG_LIST }, (_, index) => ({
      user_id: ada.userId,
      title: longListTitle(index + 1),
      recorded_at: new Date(newest - index * 3 * HOUR_MS).toISOString(),
    })),
  );
}

/** The numbers of the long list's rows in the document, in their order. */
const drawnNumbers = (page: Page) =>
  page
    .locator("[data-note-id] span.line-clamp-2.text-sm")
    .evaluateAll((titles) =>
      titles.map((title) => Number(/^Note (\d+)/.exec(title.textContent!)![1])),
    );

/** The first row showing at the top of the list's scroll area, and how far below its top. */
const topRow = (page: Page) =>
  page.getByTestId("notes-scroll").evaluate((area) => {
    const areaTop = area.getBoundingClientRect().top;
    const first = [...area.querySelectorAll("[data-note-id]")].find(
      (element) => element.getBoundingClientRect().bottom > areaTop,
    )!;
    return {
      id: first.getAttribute("data-note-id"),
      below: first.getBoundingClientRect().top - areaTop,
    };
  });

/** Opens the date-range picker and steps it back to the month of `day`. */
async function pickerAt(page: Page, day: Date): Promise<Locator> {
  const today = new Date();
  const monthsBack =
    (today.getFullYear() - day.getFullYear()) * 12 + today.getMonth() - day.getMonth();
  await page.getByRole("button", { name: "Custom" }).click();
  const picker = page.getByRole("dialog", { name: "Select Date Range" });
  for (let step = 0; step < monthsBack; step += 1) {
    await picker.getByRole("button", { name: "Previous month" }).click();
  }
  return picker;
}

async function openMenu(page: Page, title: string): Promise<void> {
  const target = row(page, title);
  await target.hover();
  await target.getByRole("button", { name: "More options" }).click();
}

async function menuItem(page: Page, title: string, item: string): Promise<void> {
  await openMenu(page, title);
  await page.getByRole("menuitem", { name: item }).click();
}

function seedNotes() {
  return ada.standin.control.insertRows("notes", [
    { user_id: ada.userId, title: "Budget review", recorded_at: daysAgo(0, 9).toISOString() },
    { user_id: ada.userId, title: "Design crit", recorded_at: daysAgo(0, 8).toISOString() },
    { user_id: ada.userId, title: "Hiring sync", recorded_at: daysAgo(1).toISOString() },
    { user_id: ada.userId, title: "Roadmap", recorded_at: daysAgo(3).toISOString() },
    { user_id: ada.userId, title: "Old budget", recorded_at: daysAgo(20).toISOString() },
  ]);
}

describe.each(VIEWPORTS)("the notes list at %s", (_name, viewport) => {
  it("groups notes by day and narrows them by search, chips and a custom range", async () => {
    seedNotes();
    const { page } = await signedInList(viewport);
    await row(page, "Old budget").waitFor();
    const headings = await page.locator("section h2").allTextContents();
    expect(headings[0]).toMatch(/^Today, /);
    expect(headings[1]).toMatch(/^Yesterday, /);
    expect(headings).toHaveLength(4);
    expect(await shownTitles(page)).toEqual([
      "Budget review",
      "Design crit",
      "Hiring sync",
      "Roadmap",
      "Old budget",
    ]);
    await checkLayout(page, "groups", viewport);

    await page.getByRole("searchbox", { name: "Search notes..." }).fill("budget");
    await expect.poll(() => shownTitles(page), SETTLE).toEqual(["Budget review", "Old budget"]);
    await expect.poll(() => page.getByTestId("notes-found").textContent()).toBe("2 notes found");
    await page.getByRole("button", { name: "Today", exact: true }).click();
    await expect.poll(() => shownTitles(page)).toEqual(["Budget review"]);
    expect(await page.getByTestId("notes-found").textContent()).toBe("1 note found");
    await page.getByRole("button", { name: "Clear", exact: true }).click();
    await expect.poll(() => shownTitles(page), SETTLE).toHaveLength(5);

    await page.getByRole("button", { name: "Past 7 days" }).click();
    await expect
      .poll(() => shownTitles(page))
      .toEqual(["Budget review", "Design crit", "Hiring sync", "Roadmap"]);

    // A one-day custom range on the day of the oldest note, stepping back to its month.
    const old = daysAgo(20);
    const today = new Date();
    const tomorrow = new Date(today.getTime() + DAY_MS);
    if (tomorrow.getMonth() === today.getMonth()) {
      await page.getByRole("button", { name: "Custom" }).click();
      const picker = page.getByRole("dialog", { name: "Select Date Range" });
      expect(await picker.getByRole("button", { name: tomorrow.toDateString() }).isDisabled()).toBe(
        true,
      );
      await page.keyboard.press("Escape");
      await picker.waitFor({ state: "detached" });
    }
    const picker = await pickerAt(page, old);
    const oldDay = picker.getByRole("button", { name: old.toDateString(), exact: true });
    await oldDay.click();
    expect(await picker.getByRole("button", { name: "Apply" }).isDisabled()).toBe(true);
    await oldDay.click();
    await checkLayout(page, "range-picker", viewport);
    await picker.getByRole("button", { name: "Apply" }).click();
    await expect.poll(() => shownTitles(page)).toEqual(["Old budget"]);
    const day = old.toLocaleDateString(undefined, {
      month: "short",
      day: "numeric",
      year: "numeric",
    });
    await page.getByRole("button", { name: `${day} – ${day}` }).waitFor();

    await page.getByRole("button", { name: "Clear", exact: true }).click();
    await expect.poll(() => shownTitles(page)).toHaveLength(5);
  });

  it("reads page after page while a custom range hides every loaded note", async () => {
    const recent = Array.from({ length: 25 }, (_, index) => ({
      user_id: ada.userId,
      title: `Daily ${index + 1}`,
      recorded_at: daysAgo(Math.floor(index / 5), 9 + (index % 5)).toISOString(),
    }));
    const old = daysAgo(40);
    ada.standin.control.insertRows("notes", [
      ...recent,
      { user_id: ada.userId, title: "Quarterly plan", recorded_at: old.toISOString() },
    ]);
    const { page } = await signedInList(viewport);
    await row(page, "Daily 1").waitFor();
    const picker = await pickerAt(page, old);
    const day = picker.getByRole("button", { name: old.toDateString(), exact: true });
    await day.click();
    await day.click();
    await picker.getByRole("button", { name: "Apply" }).click();
    await expect.poll(() => shownTitles(page), SETTLE).toEqual(["Quarterly plan"]);
    expect(await page.getByTestId("notes-found").textContent()).toBe("1 note found");
    expect(await page.getByTestId("notes-empty").count()).toBe(0);
    await checkLayout(page, "range-beyond-first-page", viewport);
  });

  it("draws only the rows near the view of a long list, through paging, keys and coming back", async () => {
    seedLongList();
    const { page } = await signedInList(viewport);
    const area = page.getByTestId("notes-scroll");
    await row(page, longListTitle(1)).waitFor();

    // Scrolling to the end reads page after page until the oldest note shows.
    const oldest = row(page, longListTitle(LONG_LIST));
    await expect
      .poll(async () => {
        await area.evaluate((element) => element.scrollTo({ top: element.scrollHeight }));
        return oldest.count();
      }, SETTLE)
      .toBe(1);
    const atEnd = await drawnNumbers(page);
    expect(atEnd.length).toBeLessThan(LONG_LIST / 3);
    expect(atEnd).toEqual(
      Array.from({ length: atEnd.length }, (_, i) => LONG_LIST - atEnd.length + 1 + i),
    );
    expect(await page.locator("section h2").count()).toBeGreaterThan(0);
    const { scrollHeight, clientHeight } = await area.evaluate(
      ({ scrollHeight, clientHeight }) => ({ scrollHeight, clientHeight }),
    );
    expect(scrollHeight).toBeGreaterThan(LONG_LIST * 56);
    expect(clientHeight).toBeGreaterThan(0);

    // Back at the top: the first rows under their day headings again.
    await area.evaluate((element) => element.scrollTo({ top: 0 }));
    await row(page, longListTitle(1)).waitFor();
    const headings = await page.locator("section h2").allTextContents();
    expect(headings[0]).toMatch(/^Today, /);
    expect(headings[1]).toMatch(/^Yesterday, /);
    expect(await oldest.count()).toBe(0);

    // The keyboard walks down the rows: the list follows the focus.
    await row(page, longListTitle(1))
      .getByRole("button", { name: longListTitle(1) })
      .focus();
    for (let press = 0; press < 60; press += 1) await page.keyboard.press("Tab");
    const focused = await page.evaluate(() => {
      const focusedRow = document.activeElement?.closest("[data-note-id]");
      const box = focusedRow?.getBoundingClientRect();
      const view = document.querySelector('[data-testid="notes-scroll"]')!.getBoundingClientRect();
      return {
        number: Number(/^Note (\d+)/.exec(focusedRow?.textContent ?? "")?.[1] ?? 0),
        inView: box !== undefined && box.top >= view.top && box.bottom <= view.bottom,
      };
    });
    expect(focused.number).toBeGreaterThanOrEqual(25);
    expect(focused.inView).toBe(true);

    // A note opened from the middle of the list and left: the same row at the same place.
    await area.evaluate((element) => element.scrollTo({ top: element.scrollHeight / 2 }));
    await expect.poll(async () => (await drawnNumbers(page))[0], SETTLE).toBeGreaterThan(40);
    const opener = page
      .locator(`[data-note-id="${(await topRow(page)).id}"]`)
      .getByRole("button")
      .first();
    // Focus brings a row cut by the view's top fully into view, as the click itself would.
    await opener.focus();
    const before = await topRow(page);
    await opener.click();
    await page.waitForURL(`**/notes/${before.id}`);
    await page.goBack();
    await page.locator(`[data-note-id="${before.id}"]`).waitFor();
    await expect.poll(() => topRow(page), SETTLE).toEqual(before);

    // Selection mode holds rows that left the document and came back.
    await page.getByRole("button", { name: "Select notes" }).click();
    await page.locator(`[data-note-id="${before.id}"]`).getByRole("button").first().click();
    await area.evaluate((element) => element.scrollTo({ top: 0 }));
    await row(page, longListTitle(1))
      .getByRole("button", { name: longListTitle(1) })
      .click();
    await page.getByText("2 selected").waitFor();
    await checkLayout(page, "long-list", viewport);
  });

  it("renames, archives, unarchives and deletes a note through its menu", async () => {
    seedNotes();
    const { page } = await signedInList(viewport);
    await row(page, "Roadmap").waitFor();

    await menuItem(page, "Roadmap", "Rename");
    const rename = page.getByRole("dialog", { name: "Rename note" });
    expect(await rename.getByRole("button", { name: "Save" }).isDisabled()).toBe(true);
    await rename.getByRole("textbox").fill("  Roadmap 2027 ");
    await checkLayout(page, "rename", viewport);
    await rename.getByRole("button", { name: "Save" }).click();
    await row(page, "Roadmap 2027").waitFor();
    await expect.poll(() => noteRow("Roadmap 2027")?.id, SETTLE).toBeTruthy();

    await menuItem(page, "Hiring sync", "Archive");
    await expect.poll(() => row(page, "Hiring sync").count()).toBe(0);
    await expect.poll(() => noteRow("Hiring sync")?.archived_at, SETTLE).toBeTruthy();
    await page.getByRole("button", { name: "Archived" }).click();
    await expect.poll(() => shownTitles(page), SETTLE).toEqual(["Hiring sync"]);
    await menuItem(page, "Hiring sync", "Unarchive");
    await page.getByText("Nothing archived").waitFor();
    await expect.poll(() => noteRow("Hiring sync")?.archived_at, SETTLE).toBeNull();
    await page.getByRole("button", { name: "Back to notes" }).click();
    await row(page, "Hiring sync").waitFor();

    await menuItem(page, "Design crit", "Delete");
    const confirm = page.getByRole("alertdialog");
    await confirm
      .getByText("This permanently deletes the note and its recordings.", { exact: false })
      .waitFor();
    await confirm.getByRole("button", { name: "Delete" }).click();
    await expect.poll(() => row(page, "Design crit").count()).toBe(0);
    expect(noteRow("Design crit")).toBeUndefined();
    expect(await shownTitles(page)).toHaveLength(4);
  });

  it("filters by labels, manages them and edits a note's labels", async () => {
    const [budget, crit] = seedNotes();
    const [work, urgent] = ada.standin.control.insertRows("labels", [
      { user_id: ada.userId, name: "Work", color: "blue", position: 0 },
      { user_id: ada.userId, name: "Urgent", color: "red", position: 1 },
    ]);
    ada.standin.control.insertRows("note_labels", [
      { user_id: ada.userId, note_id: budget.id, label_id: work.id },
      { user_id: ada.userId, note_id: budget.id, label_id: urgent.id },
      { user_id: ada.userId, note_id: crit.id, label_id: work.id },
    ]);
    const { page } = await signedInList(viewport);
    await row(page, "Budget review").getByText("Urgent").waitFor();

    await page.getByRole("button", { name: /^Labels/ }).click();
    const filter = page.getByRole("dialog", { name: "Filter by labels" });
    await filter.getByRole("button", { name: /Urgent/ }).click();
    await filter.getByRole("button", { name: "Close" }).click();
    await expect.poll(() => shownTitles(page), SETTLE).toEqual(["Budget review"]);
    await page.getByRole("button", { name: "Labels · 1 ALL" }).waitFor();
    await checkLayout(page, "label-filter", viewport);

    // The chosen label's chip takes it off again.
    await page.locator("header").getByRole("button", { name: "Urgent" }).click();
    await expect.poll(() => shownTitles(page), SETTLE).toHaveLength(5);

    // The manager renames a label; closing it reads labels and notes again.
    await page.getByRole("button", { name: /^Labels/ }).click();
    await page.getByRole("button", { name: "Manage labels" }).click();
    const manager = page.getByRole("dialog", { name: "Labels", exact: true });
    await manager.getByRole("button", { name: /^Work/ }).click();
    const edit = page.getByRole("dialog", { name: "Edit label" });
    await edit.getByRole("textbox", { name: "Name" }).fill("Office");
    await edit.getByRole("button", { name: "Save" }).click();
    await manager.getByText("Office").waitFor();
    await manager.getByRole("button", { name: "Close labels manager" }).click();
    await page
      .getByRole("dialog", { name: "Filter by labels" })
      .getByRole("button", { name: "Close" })
      .click();
    await row(page, "Design crit").getByText("Office").waitFor();

    // Edit labels on one note: Urgent only.
    await menuItem(page, "Design crit", "Edit labels");
    const picker = page.getByRole("dialog", { name: "Edit labels" });
    await picker.getByRole("button", { name: /Office/ }).click();
    await picker.getByRole("button", { name: /Urgent/ }).click();
    await picker.getByRole("button", { name: "Done" }).click();
    await row(page, "Design crit").getByText("Urgent").waitFor();
    await expect.poll(() => row(page, "Design crit").getByText("Office").count()).toBe(0);
  });

  it("shares a note invite-only, invites a person and copies the link", async () => {
    seedNotes();
    const bob = ada.standin.control.addUser({ email: "bob@example.com", password: PASSWORD }).id;
    ada.standin.control.insertRows("user_settings", [
      { user_id: bob, username: "bob", display_name: "Bob Stone" },
    ]);
    const { page } = await signedInList(viewport);
    await row(page, "Roadmap").waitFor();
    await menuItem(page, "Roadmap", "Share via Email");
    const dialog = page.getByRole("dialog");
    await expect.poll(() => ada.standin.control.rows("note_shares").length, SETTLE).toBe(1);
    const [share] = ada.standin.control.rows("note_shares");
    expect(share.access_mode).toBe("only_invited");
    expect(share.note_id).toBe(noteRow("Roadmap")!.id);
    await dialog.getByRole("button", { name: "Only people invited" }).waitFor();

    await dialog.getByRole("textbox", { name: "Email or @username..." }).pressSequentially("@bob,");
    await dialog.getByRole("button", { name: "Share" }).click();
    await dialog.getByText("Bob Stone").waitFor();
    await checkLayout(page, "share", viewport);

    await dialog.getByRole("button", { name: "Copy link" }).click();
    await page.getByRole("status").filter({ hasText: "Link copied to clipboard" }).waitFor();
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    // The pages built against the stand-in take its web-app address.
    expect(copied).toBe(`${ada.standin.url}/__webapp/shared/${share.share_token}`);
  });

  it("shows upcoming meetings with their badges and joins only https meetings", async () => {
    seedNotes();
    const [connection] = ada.standin.control.insertRows("calendar_connections", [
      { user_id: ada.userId, provider: "google", provider_email: "ada@example.com" },
    ]);
    const inMinutes = (minutes: number) => new Date(Date.now() + minutes * 60_000).toISOString();
    ada.standin.control.insertRows("calendar_events", [
      {
        user_id: ada.userId,
        calendar_connection_id: connection.id,
        title: "Standup",
        start_time: inMinutes(-10),
        end_time: inMinutes(20),
        conference_url: "https://meet.example.com/standup",
      },
      {
        user_id: ada.userId,
        calendar_connection_id: connection.id,
        title: "Design review",
        start_time: inMinutes(15.2),
        end_time: inMinutes(45),
        conference_url: "javascript:alert(1)",
      },
      {
        user_id: ada.userId,
        calendar_connection_id: connection.id,
        title: "Planning",
        start_time: inMinutes(16.2),
        end_time: inMinutes(60),
      },
    ]);
    const { page, host } = await signedInList(viewport);
    const card = (title: string) => page.locator("[data-event-id]").filter({ hasText: title });
    await card("Planning").waitFor();
    expect(await card("Standup").getByTestId("meeting-badge").textContent()).toBe("Now");
    expect(await card("Design review").getByTestId("meeting-badge").textContent()).toBe("15m");
    await expect.poll(() => card("Planning").getByTestId("meeting-badge").count()).toBe(0);
    await checkLayout(page, "meetings", viewport);

    const opened = () =>
      host.calls.filter((call) => call.cmd === "plugin:opener|open_url").map((call) => call.args);
    await card("Design review").getByRole("button", { name: "Join" }).click();
    await card("Standup").getByRole("button", { name: "Join" }).click();
    await expect.poll(opened).toEqual([{ url: "https://meet.example.com/standup" }]);
    // Join does not open the card's recording overlay.
    await expect.poll(() => page.getByRole("dialog").count()).toBe(0);
  });
});

describe("the notes list", () => {
  it("downloads a device recording wrapped as Ogg through the save dialog", async () => {
    const packets = Buffer.alloc(80 * 5, 7);
    ada.standin.control.putObject("audio", `${ada.userId}/take/recording.asr`, packets, {
      owner: ada.userId,
    });
    const [audio] = ada.standin.control.insertRows("audio_files", [
      {
        user_id: ada.userId,
        storage_path: `${ada.userId}/take/recording.ogg`,
        source: "ble",
        duration_sec: 1,
      },
    ]);
    ada.standin.control.insertRows("notes", [
      {
        user_id: ada.userId,
        title: "Call: a/b",
        audio_file_id: audio.id,
        audio_file_ids: [audio.id],
      },
    ]);
    let saved: number[] = [];
    const { page, host } = await signedInList(NARROW, {
      "plugin:dialog|save": () => "/home/ada/call.ogg",
      "save_bytes_to_file": (args) => {
        saved = args.bytes as number[];
        return null;
      },
    });
    await row(page, "Call: a/b").waitFor();
    await menuItem(page, "Call: a/b", "Download Audio");
    await expect.poll(() => saved.length, SETTLE).toBeGreaterThan(0);
    const save = host.calls.find((call) => call.cmd === "plugin:dialog|save")!;
    expect(save.args).toMatchObject({ options: { defaultPath: "Call  a b.ogg" } });
    const bytes = Buffer.from(saved);
    expect(bytes.subarray(0, 4).toString("latin1")).toBe("OggS");
    expect(bytes.includes(Buffer.from("OpusHead"))).toBe(true);
    expect(bytes.includes(packets.subarray(0, 80))).toBe(true);
  });

  it("keeps the results shown when a search fails, and says so", async () => {
    seedNotes();
    const { page } = await signedInList(NARROW);
    await row(page, "Roadmap").waitFor();
    const search = page.getByRole("searchbox", { name: "Search notes..." });
    await search.fill("budget");
    await expect.poll(() => shownTitles(page), SETTLE).toEqual(["Budget review", "Old budget"]);
    ada.standin.control.injectFault({ match: "title=ilike", method: "GET", status: 500 });
    await search.fill("roadmap");
    const failure = page.getByRole("alert").filter({ hasText: "Couldn't search your notes." });
    await failure.waitFor(SETTLE);
    expect(await shownTitles(page)).toEqual(["Budget review", "Old budget"]);
    expect(await page.getByText("No matching notes").count()).toBe(0);
    await checkLayout(page, "search-failed", NARROW);
    await search.fill("hiring");
    await expect.poll(() => shownTitles(page), SETTLE).toEqual(["Hiring sync"]);
    expect(await failure.count()).toBe(0);
  });

  it("enters selection mode and selects all or none by sizes", async () => {
    seedNotes();
    const { page } = await signedInList(NARROW);
    await row(page, "Roadmap").waitFor();
    await page.getByRole("button", { name: "Select notes" }).click();
    await row(page, "Roadmap").getByRole("button", { name: "Roadmap" }).click();
    await page.getByText("1 selected").waitFor();
    await page.getByRole("button", { name: "All", exact: true }).first().click();
    await page.getByText("5 selected").waitFor();
    await checkLayout(page, "selection", NARROW);
    await page.getByRole("button", { name: "Deselect" }).click();
    await page.getByText("0 selected").waitFor();
    await page.getByRole("button", { name: "Cancel" }).click();
    await page.getByRole("button", { name: "Select notes" }).waitFor();
  });

  it("shows the empty state of a new account", async () => {
    const { page } = await signedInList(NARROW);
    await page.getByText("No notes yet").waitFor();
    await expect.poll(() => page.getByRole("button", { name: "Select notes" }).count()).toBe(0);
    await checkLayout(page, "empty", NARROW);
  });
});

describe("the notes list with the bulk bar and pending uploads", () => {
  it.each(VIEWPORTS)(
    "at %s merges three notes into one that arrives by realtime",
    async (_name, viewport) => {
      const notes = seedNotes();
      const audio = ada.standin.control.insertRows(
        "audio_files",
        notes.slice(1, 4).map((_note, i) => ({
          user_id: ada.userId,
          storage_path: `${ada.userId}/take-${i}/recording.ogg`,
          source: "mic",
          duration_sec: 60,
        })),
      );
      notes
        .slice(1, 4)
        .forEach((note, i) =>
          ada.standin.control.sql(
            "UPDATE public.notes SET audio_file_id = $1, audio_file_ids = ARRAY[$1::uuid] WHERE id = $2",
            [audio[i].id, note.id],
          ),
        );
      const { page } = await signedInList(viewport);
      await row(page, "Roadmap").waitFor();
      await page.getByRole("button", { name: "Select notes" }).click();
      for (const title of ["Hiring sync", "Design crit", "Roadmap"]) {
        await row(page, title).getByRole("button", { name: title }).click();
      }
      await page.getByText("3 selected").waitFor();
      await checkLayout(page, "bulk-bar", viewport);
      // The list's own reload fails: the merged note can only come through the realtime channel.
      ada.standin.control.injectFault({
        match: "/rest/v1/notes",
        method: "GET",
        status: 500,
        body: {},
        times: 20,
      });
      await page.getByRole("button", { name: "Merge selected notes" }).click();
      await page
        .getByRole("dialog", { name: "Merge 3 notes?" })
        .getByRole("button", { name: "Merge into one note" })
        .click();
      await expect.poll(() => row(page, "Roadmap").count(), SETTLE).toBe(2);
      const merged = ada.standin.control
        .rows("notes")
        .find((note) => note.created_via === "merge")!;
      expect(merged.audio_file_ids).toEqual([audio[2].id, audio[1].id, audio[0].id]);
      await page.locator(`[data-note-id="${merged.id}"]`).getByText("3", { exact: true }).waitFor();
      await page.getByRole("button", { name: "Select notes" }).waitFor();
    },
  );

  it("uploads a pending recording again through the resumable upload", async () => {
    const folder = mkdtempSync(join(tmpdir(), "velka-e2e-pending-"));
    try {
      const file = join(folder, "velka_recording_20261217_101500.ogg");
      copyFileSync(TONE_TAKE.ogg, file);
      const pending = {
        id: "pending-1",
        userId: ada.userId,
        filePath: file,
        durationSec: 1,
        fileSize: statSync(file).size,
        sampleRate: 16_000,
        createdAt: new Date(Date.now() - 3_600_000).toISOString(),
        status: "failed",
        error: "Upload failed. Check your connection and try again.",
        rawError: "network down",
      };
      const { page } = await signedInList(
        NARROW,
        {},
        {
          engine: new FakeRecordingEngine(folder),
          prepare: (p) =>
            p.addInitScript((row) => {
              if (!sessionStorage.getItem("seeded")) {
                localStorage.setItem("velka_pending_recordings", JSON.stringify([row]));
                sessionStorage.setItem("seeded", "1");
              }
            }, pending),
        },
      );
      await page.getByRole("heading", { name: "Pending Uploads" }).waitFor();
      await page.getByText("Upload failed — click to retry").waitFor();
      await checkLayout(page, "pending", NARROW);
      await page.getByRole("button", { name: "Upload now" }).click();
      await expect.poll(() => ada.standin.control.rows("notes").length, SETTLE).toBe(1);
      const [object] = ada.standin.control.objects("audio");
      expect(ada.standin.control.objectBytes("audio", object.name).equals(readFileSync(file))).toBe(
        true,
      );
      expect(
        ada.standin.control
          .requests()
          .some(
            (request) => request.method === "PATCH" && request.path.includes("/upload/resumable"),
          ),
      ).toBe(true);
      await expect
        .poll(() => page.getByRole("heading", { name: "Pending Uploads" }).count(), SETTLE)
        .toBe(0);
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });
});
