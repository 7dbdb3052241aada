// The note page's audio in headless Chromium against the stand-in, at the main window's size and
// wide: an Ogg note plays, its transcript follows playback and scrolls, markers and timestamps
// seek, a speaker is named for all utterances, "Label speakers" plays a clip, and a crop opens as a
// new note; a merged note seeks across its parts and refuses to delete a shared recording; a
// device (".asr") note plays with its real length and its audio is deleted. Screenshots go to
// e2e/screenshots/.
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { seedAudioNote } from "../../tools/service-standin/testing/audio-seed";
import { checkLayoutAndShoot } from "./layout";
import { openWithHost, type Viewport } from "./pages-session";
import { pagesSuite } from "./pages-suite";
import { signInNewUser } from "./sign-in";

const NARROW = { width: 450, height: 900 };
const WIDE = { width: 1280, height: 800 };
const VIEWPORTS: Array<[string, Viewport]> = [
  ["450 x 900", NARROW],
  ["1280 x 800", WIDE],
];
const SETTLE = { timeout: 15_000, interval: 100 };
const screenshots = join(__dirname, "screenshots");

const suite = pagesSuite(WIDE, { screenshots });

/** One utterance a second, speakers "A" and "B" taking turns, each long enough to wrap. */
function transcriptOf(seconds: number, startAt = 0) {
  const utterances = Array.from({ length: seconds }, (_, index) => ({
    speaker: index % 2 === 0 ? "A" : "B",
    start: startAt + index,
    end: startAt + index + 0.9,
    text: `Point ${index}: we walk through the plan once more, with every step spelled out.`,
  }));
  return {
    transcript: utterances.map((utterance) => utterance.text).join("\n"),
    transcript_json: { utterances },
  };
}

/** Signs a new user in at `viewport` (`seed` makes their notes and answers the note to open) and
 *  opens that note's Capture tab with its audio prepared. */
async function openCapture(
  viewport: Viewport,
  seed: (userId: string) => string,
): Promise<{ page: Page; userId: string; noteId: string; alerts: string[] }> {
  const { page } = await openWithHost(suite.session, "/login", {
    viewport,
    host: { commands: { reminders_available: () => false, things_installed: () => false } },
  });
  const alerts: string[] = [];
  page.on("dialog", (dialog) => {
    alerts.push(dialog.message());
    void dialog.dismiss();
  });
  let noteId = "";
  const userId = await signInNewUser(page, suite.standin, { setUp: (id) => (noteId = seed(id)) });
  // Every player plays at a quarter of the speed: each one-second utterance gets four seconds of
  // the test's time, so that a loaded machine still looks while the moment it expects is playing.
  await page.addInitScript(() =>
    document.addEventListener(
      "play",
      (event) => ((event.target as HTMLMediaElement).playbackRate = 0.25),
      true,
    ),
  );
  await page.goto(`${suite.session.server.origin}/notes/${noteId}`);
  await page.getByRole("tab", { name: "Capture" }).click();
  return { page, userId, noteId, alerts };
}

const audioState = (page: Page) =>
  page.getByTestId("note-audio").evaluate((element: HTMLAudioElement) => ({
    time: element.currentTime,
    paused: element.paused,
    duration: element.duration,
    src: element.currentSrc,
  }));

/** Waits until the audio plays at `seconds` (give or take a second). */
async function expectPlayingAt(page: Page, seconds: number): Promise<void> {
  await expect
    .poll(async () => {
      const { time, paused } = await audioState(page);
      return !paused && time >= seconds - 0.05 && time < seconds + 1;
    }, SETTLE)
    .toBe(true);
}

/** Where utterance `index` stands in the transcript's scrolling container. */
const utteranceTop = (page: Page, index: number) =>
  page.getByTestId("transcript-scroll").evaluate((container, index) => {
    const entry = container.querySelector(`#note-utt-${index}`)!;
    return {
      top: entry.getBoundingClientRect().top - container.getBoundingClientRect().top,
      scrolled: container.scrollTop,
      height: container.clientHeight,
    };
  }, index);

const checkLayout = (page: Page, name: string, viewport: Viewport) =>
  checkLayoutAndShoot(page, join(screenshots, `${name}-${viewport.width}.png`), viewport);

const functionCalls = (name: string) =>
  suite.standin.control.requests().filter((request) => request.path === `/functions/v1/${name}`);

describe("the note page's audio", () => {
  it.each(VIEWPORTS)(
    "at %s plays, follows, seeks, names a speaker and crops a new note",
    async (_label, viewport) => {
      let audioFileId = "";
      const { page, userId, noteId } = await openCapture(viewport, (id) => {
        const seeded = seedAudioNote(suite.standin, id, "ogg", 30, {
          title: "Planning",
          ...transcriptOf(30),
        });
        audioFileId = seeded.audioFileId;
        suite.standin.control.insertRows("recording_markers", [
          {
            id: crypto.randomUUID(),
            note_id: seeded.noteId,
            user_id: id,
            timestamp_sec: 20,
            type: "tag",
            label: "Decision",
            color: "#60A5FA",
          },
        ]);
        return seeded.noteId;
      });

      // Playback: the element plays the signed object and reports its real length.
      await page.getByTestId("player-length").getByText("00:30").waitFor();
      await page.getByRole("button", { name: "Play", exact: true }).click();
      await expect.poll(async () => (await audioState(page)).time, SETTLE).toBeGreaterThan(0.3);
      expect(await audioState(page)).toMatchObject({ paused: false });
      expect((await audioState(page)).duration).toBeCloseTo(30, 0);
      await page.locator("#note-utt-0[data-active]").waitFor();
      await checkLayout(page, "note-audio-capture", viewport);

      // Following: the playing utterance is scrolled to a quarter of the container's height.
      await page
        .getByTestId("note-audio")
        .evaluate((element: HTMLAudioElement) => (element.currentTime = 14.2));
      await page.locator("#note-utt-14[data-active]").waitFor(SETTLE);
      await expect
        .poll(async () => {
          const { top, height, scrolled } = await utteranceTop(page, 14);
          return scrolled > 0 && Math.abs(top - height / 4) < 24;
        }, SETTLE)
        .toBe(true);

      // A marker seeks and brings its utterance to the top; a timestamp seeks back.
      await page
        .getByTestId("marker-row")
        .getByRole("button", { name: /Decision/ })
        .click();
      await expectPlayingAt(page, 20);
      await expect
        .poll(async () => Math.abs((await utteranceTop(page, 20)).top - 12) < 24, SETTLE)
        .toBe(true);
      await page.getByRole("button", { name: "Jump to 00:03" }).click();
      await expectPlayingAt(page, 3);
      await page.locator("#note-utt-3[data-active]").waitFor(SETTLE);
      await page.getByRole("button", { name: "Pause", exact: true }).click();

      // A speaker named for all utterances: shown at once, stored, and the voice enrolled.
      await page.locator("#note-utt-0").getByRole("button", { name: "A", exact: true }).click();
      const naming = page.getByRole("dialog", { name: "Name this speaker" });
      await naming.getByRole("textbox").fill("  Ada ");
      await checkLayout(page, "note-audio-naming", viewport);
      await naming.getByRole("button", { name: "Save" }).click();
      await page
        .locator("#note-utt-28")
        .getByRole("button", { name: "Ada", exact: true })
        .waitFor();
      await expect
        .poll(
          () =>
            suite.standin.control.rows("notes").find((row) => row.id === noteId)?.speaker_labels,
        )
        .toEqual({ A: "Ada" });
      await expect
        .poll(() => functionCalls("speakers").map((call) => call.method))
        .toEqual(["GET", "POST"]);
      expect(functionCalls("speakers")[1].body).toEqual({
        action: "label",
        note_id: noteId,
        raw_label: "A",
        display_name: "Ada",
      });

      // "Label speakers" plays a clip through the page's player; Escape closes it and stops it.
      await page.getByRole("button", { name: "Label speakers" }).click();
      const labelling = page.getByRole("dialog", { name: "Label speakers" });
      await labelling.getByRole("button", { name: "Ada" }).waitFor();
      await labelling.getByRole("button", { name: "Play clip" }).first().click();
      await labelling.getByRole("button", { name: "Pause clip" }).waitFor();
      await expect.poll(async () => (await audioState(page)).paused, SETTLE).toBe(false);
      await checkLayout(page, "note-audio-label-speakers", viewport);
      await page.keyboard.press("Escape");
      await expect.poll(() => labelling.count(), SETTLE).toBe(0);
      expect((await audioState(page)).paused).toBe(true);

      // A crop of the whole recording opens as a new note made from an uploaded Ogg clip.
      await page.getByRole("button", { name: "Note menu" }).click();
      await page.getByRole("menuitem", { name: "Crop to New Note" }).click();
      const crop = page.getByRole("dialog", { name: "Crop to new note" });
      await crop.getByText("0:30").first().waitFor();
      await checkLayout(page, "note-audio-crop", viewport);
      await crop.getByRole("button", { name: "Create new note" }).click();
      await expect.poll(() => new URL(page.url()).pathname, SETTLE).not.toBe(`/notes/${noteId}`);
      const newNoteId = new URL(page.url()).pathname.split("/")[2];
      const [created] = functionCalls("create-note-from-upload");
      const body = created.body as Record<string, unknown>;
      expect(body).toMatchObject({
        source: "upload",
        mimeType: "audio/ogg",
        createdVia: "desktop",
      });
      expect(body.storagePath).toMatch(new RegExp(`^${userId}/[0-9a-f-]{36}/recording\\.ogg$`));
      expect(body.durationSec).toBeGreaterThanOrEqual(29);
      const clip = suite.standin.control.objectBytes("audio", String(body.storagePath));
      expect(clip.length).toBe(body.fileSizeBytes);
      expect(clip.subarray(0, 4).toString()).toBe("OggS");
      expect(clip.includes("velka crop")).toBe(true);
      const newNote = suite.standin.control.rows("notes").find((row) => row.id === newNoteId);
      expect(newNote?.audio_file_id).not.toBe(audioFileId);
      await page.locator('[data-page="NotePage"][data-note-status="pending"]').waitFor(SETTLE);
      await page.getByRole("tab", { name: "Capture" }).click();
      await expect
        .poll(async () => (await audioState(page)).duration, SETTLE)
        .toBeGreaterThanOrEqual(29);
      await page.close();
    },
    120_000,
  );

  it("seeks a merged note across its parts and refuses to delete a recording another uses", async () => {
    const { page, alerts } = await openCapture(NARROW, (id) => {
      const first = seedAudioNote(suite.standin, id, "ogg", 10);
      const second = seedAudioNote(suite.standin, id, "ogg", 8);
      const [merged] = suite.standin.control.insertRows("notes", [
        {
          user_id: id,
          status: "ready",
          title: "Merged",
          audio_file_id: first.audioFileId,
          audio_file_ids: [first.audioFileId, second.audioFileId],
          ...transcriptOf(18),
        },
      ]);
      return String(merged.id);
    });
    const merged = page.getByTestId("merged-audio");
    await merged.getByText("Merged from 2 recordings").waitFor();
    const part = (n: number) => merged.getByRole("button", { name: String(n), exact: true });
    expect(await part(1).getAttribute("aria-pressed")).toBe("true");
    const firstSource = (await audioState(page)).src;

    // 00:12 of the note is 2 s into the second part, played once that part's player is ready.
    await page.getByRole("button", { name: "Jump to 00:12" }).click();
    await expect.poll(() => part(2).getAttribute("aria-pressed"), SETTLE).toBe("true");
    await expectPlayingAt(page, 2);
    expect((await audioState(page)).src).not.toBe(firstSource);
    await page.locator("#note-utt-12[data-active]").waitFor(SETTLE);
    await checkLayout(page, "note-audio-merged", NARROW);

    // Back in the first part without a part switch.
    await page.getByRole("button", { name: "Jump to 00:04" }).click();
    await expect.poll(() => part(1).getAttribute("aria-pressed"), SETTLE).toBe("true");
    await expectPlayingAt(page, 4);

    // The merged note's own record is also the first part's: its deletion is refused aloud.
    await page.getByRole("button", { name: "Note menu" }).click();
    expect(await page.getByRole("menuitem", { name: "Crop to New Note" }).count()).toBe(0);
    await page.getByRole("menuitem", { name: "Delete Audio" }).click();
    await page
      .getByRole("alertdialog", { name: "Delete Audio" })
      .getByRole("button", { name: "Delete Audio" })
      .click();
    await expect
      .poll(() => alerts, SETTLE)
      .toEqual(["This recording is also used by another note."]);
    expect(suite.standin.control.rows("audio_files").every((row) => !row.audio_deleted)).toBe(true);
    await page.close();
  }, 120_000);

  it.each(VIEWPORTS)(
    "at %s plays a device recording with its real length and deletes its audio",
    async (_label, viewport) => {
      const { page } = await openCapture(viewport, (id) => {
        const seeded = seedAudioNote(suite.standin, id, "asr", 6, transcriptOf(6));
        // The recorded length is wrong on purpose: the player shows the stream's own.
        suite.standin.control.sql(
          "UPDATE public.audio_files SET duration_sec = NULL WHERE id = $1",
          [seeded.audioFileId],
        );
        return seeded.noteId;
      });
      await page.getByTestId("player-length").getByText("00:06").waitFor(SETTLE);
      expect((await audioState(page)).src).toMatch(/^blob:/);
      await page.getByRole("button", { name: "Jump to 00:02" }).click();
      await expectPlayingAt(page, 2);
      expect((await audioState(page)).duration).toBeCloseTo(6, 0);
      await checkLayout(page, "note-audio-device", viewport);

      await page.getByRole("button", { name: "Note menu" }).click();
      await page.getByRole("menuitem", { name: "Delete Audio" }).click();
      await page
        .getByRole("alertdialog", { name: "Delete Audio" })
        .getByRole("button", { name: "Delete Audio" })
        .click();
      await page.getByText("Audio file has been deleted").waitFor(SETTLE);
      expect(suite.standin.control.objects("audio")).toEqual([]);
      expect(await page.getByRole("button", { name: "Jump to 00:02" }).count()).toBe(0);
      await page.getByRole("button", { name: "Note menu" }).click();
      expect(await page.getByRole("menuitem", { name: "Download Audio" }).count()).toBe(0);
      await page.close();
    },
    120_000,
  );
});
