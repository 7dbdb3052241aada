// The Capture tab as a user waits for it in the app, against the hosted-service stand-in: signed
// in on the notes list, a click on a note until its Capture tab paints the first utterance, with
// the note page's route chunk loaded on the way (each run starts from a fresh load of the list).
// The anchor is the same click on a note of a first screen of utterances.
import type { Page } from "playwright-core";
import { startStandin, type Standin } from "../../tools/service-standin";
import { launchChromium } from "../build/chromium";
import { PASSWORD, signInByForm } from "../e2e/sign-in";
import { buildPagesFor } from "../e2e/standin-pages";
import { serveDirectory } from "../e2e/static-server";

const EMAIL = "capture-bench@example.com";
const MEETING_SECONDS = 3 * 3600;
const USER_PAUSE_MS = 1000;
const LONG_TASK_DELIVERY_MS = 200;
const SPEAKERS = ["A", "B", "C", "D"];
const WORDS =
  "we should ship the quarterly plan once the review of budget and hiring is done".split(" ");

/** A long task's start (ms from the click) and duration. */
interface LongTask {
  start: number;
  duration: number;
}

/** One opening, in ms: from the click on the note in the list until the frame that shows the note
 *  page, and until it shows the note's row; then from the click on the Capture tab until the frame
 *  that paints its first utterance and until every utterance is drawn, with the long tasks that
 *  started before that first paint and those of the fill-in after it. */
export interface InAppOpening {
  pageShownMs: number;
  noteShownMs: number;
  tabPaintMs: number;
  allDrawnMs: number;
  firstPaintTasks: number[];
  fillInTasks: number[];
}

interface Probe {
  clickedAt: number;
  seen: Record<string, number | null>;
  longTasks: LongTask[];
}

/** A meeting of `count` utterances over three hours, as the service stores it. */
export function meetingTranscript(count: number) {
  const step = MEETING_SECONDS / count;
  const utterances = Array.from({ length: count }, (_, i) => ({
    speaker: SPEAKERS[i % SPEAKERS.length],
    text: Array.from({ length: 8 + (i % 17) }, (_, w) => WORDS[(i + w) % WORDS.length]).join(" "),
    start: i * step,
    end: i * step + step * 0.9,
  }));
  return {
    transcript: utterances.map((utterance) => utterance.text).join("\n"),
    transcript_json: { utterances },
  };
}

function seedNote(standin: Standin, userId: string, title: string, utterances: number): string {
  const [note] = standin.control.insertRows("notes", [
    { user_id: userId, title, status: "ready", ...meetingTranscript(utterances) },
  ]);
  const id = String(note.id);
  standin.control.insertRows(
    "recording_markers",
    Array.from({ length: 200 }, (_, i) => ({
      id: crypto.randomUUID(),
      note_id: id,
      user_id: userId,
      timestamp_sec: i * 54 + 7,
      type: "tag",
      label: i % 3 ? `Marker ${i}` : null,
      color: "#e5484d",
    })),
  );
  return id;
}

/** Clicks `target` and stamps, for each of `selectors`, the end of the first frame that has it in
 *  the document: the task right after that frame's paint. */
function clickAndWatch({ target, selectors }: { target: string; selectors: string[] }) {
  const probe: Probe = {
    clickedAt: 0,
    seen: Object.fromEntries(selectors.map((selector) => [selector, null])),
    longTasks: [],
  };
  Object.assign(window, { __CAPTURE_IN_APP__: probe });
  new PerformanceObserver((list) => {
    for (const task of list.getEntries()) {
      const start = task.startTime - probe.clickedAt;
      if (start >= 0) probe.longTasks.push({ start, duration: task.duration });
    }
  }).observe({ type: "longtask" });
  const painted = (selector: string) => () => {
    probe.seen[selector] = performance.now() - probe.clickedAt;
  };
  const pending = new Set(selectors);
  const watch = () => {
    for (const selector of pending) {
      if (!document.querySelector(selector)) continue;
      pending.delete(selector);
      setTimeout(painted(selector));
    }
    if (pending.size > 0) requestAnimationFrame(watch);
  };
  const element = document.querySelector<HTMLElement>(target);
  if (!element) throw new Error(`nothing to click at ${target}`);
  probe.clickedAt = performance.now();
  element.click();
  requestAnimationFrame(watch);
}

/** Clicks `target` and answers, in ms from the click, the frames that first showed `selectors`,
 *  and the long tasks until the last of them. */
async function clickAndTime(
  page: Page,
  target: string,
  selectors: string[],
): Promise<{ stamps: number[]; longTasks: LongTask[] }> {
  await page.evaluate(clickAndWatch, { target, selectors });
  const seen = await page.waitForFunction(
    () => {
      const probe = (window as unknown as { __CAPTURE_IN_APP__: Probe }).__CAPTURE_IN_APP__;
      return Object.values(probe.seen).includes(null) ? null : probe;
    },
    undefined,
    { timeout: 60_000, polling: 100 },
  );
  const probe = (await seen.jsonValue()) as Probe;
  const stamps = selectors.map((selector) => probe.seen[selector] ?? NaN);
  // Long tasks arrive after they end: the last stamp's task is in by the next poll.
  await page.waitForTimeout(LONG_TASK_DELIVERY_MS);
  const { longTasks } = await page.evaluate(
    () => (window as unknown as { __CAPTURE_IN_APP__: Probe }).__CAPTURE_IN_APP__,
  );
  const last = Math.max(...stamps);
  return {
    stamps,
    longTasks: longTasks.filter((task) => task.start <= last),
  };
}

/** From a fresh load of the list: the note opened, and after a moment its Capture tab. */
async function openFromList(
  page: Page,
  origin: string,
  note: { id: string; utterances: number },
): Promise<InAppOpening> {
  await page.goto(`${origin}/`);
  await page.locator(`[data-note-id="${note.id}"]`).waitFor({ timeout: 60_000 });
  const opened = await clickAndTime(page, `[data-note-id="${note.id}"] button`, [
    '[data-page="NotePage"]',
    "[data-note-status]",
  ]);
  // The user looks at the note before choosing the tab.
  await page.waitForTimeout(USER_PAUSE_MS);
  const tab = await clickAndTime(page, '[role="tablist"] > [role="tab"]:first-child', [
    "#note-utt-0",
    `#note-utt-${note.utterances - 1}`,
  ]);
  const [pageShownMs, noteShownMs] = opened.stamps;
  const [tabPaintMs, allDrawnMs] = tab.stamps;
  const durations = (tasks: LongTask[]) => tasks.map((task) => task.duration);
  return {
    pageShownMs,
    noteShownMs,
    tabPaintMs,
    allDrawnMs,
    firstPaintTasks: durations(tab.longTasks.filter((task) => task.start < tabPaintMs)),
    fillInTasks: durations(tab.longTasks.filter((task) => task.start >= tabPaintMs)),
  };
}

/** Opens the long meeting and the anchor `runs` times each, alternated, in a window of
 *  `viewport`; answers each side's openings. */
export async function measureInApp(
  viewport: { width: number; height: number },
  utterances: { anchor: number; app: number },
  runs: number,
): Promise<Record<"anchor" | "app", InAppOpening[]>> {
  const standin = await startStandin();
  const pages = await buildPagesFor(standin);
  const server = await serveDirectory(pages.directory);
  const chromium = await launchChromium(viewport);
  try {
    const { id: userId } = standin.control.addUser({ email: EMAIL, password: PASSWORD });
    const notes = {
      anchor: {
        id: seedNote(standin, userId, "Short meeting", utterances.anchor),
        utterances: utterances.anchor,
      },
      app: {
        id: seedNote(standin, userId, "Three-hour meeting", utterances.app),
        utterances: utterances.app,
      },
    };
    const page = await chromium.context.newPage();
    await page.addInitScript(() =>
      localStorage.setItem("velka_desktop_whats_new_seen_version", "2"),
    );
    await page.goto(`${server.origin}/login`);
    await signInByForm(page, EMAIL, PASSWORD);
    const openings: Record<"anchor" | "app", InAppOpening[]> = { anchor: [], app: [] };
    for (let run = 0; run < runs; run++) {
      for (const side of ["anchor", "app"] as const) {
        openings[side].push(await openFromList(page, server.origin, notes[side]));
      }
    }
    return openings;
  } finally {
    await chromium.close();
    await server.close();
    pages.remove();
    await standin.close();
  }
}
