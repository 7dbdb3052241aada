// The benchmark page: the Capture tab of a 3-hour meeting (3,600 utterances, 200 markers). It
// records the first paint after the navigation (and the utterances it shows), the time until every
// entry is in the document, then follows playback at 2x (the player's time arriving 4 times a
// second, as an audio element reports it) and keeps every frame's timestamp and the long tasks in
// window.__CAPTURE_BENCH__; it also times the utterance look-up on a 100 times longer transcript.
import { useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import { i18nInit } from "../../platform/i18n";
import { createUtteranceLocator } from "../../notes/note-page/capture/capture-model";
import { CaptureTab } from "../../notes/note-page/capture/CaptureTab";

export interface CaptureBench {
  /** From the navigation's start to the first paint of the tab. */
  firstPaintMs: number | null;
  /** From the navigation's start to this page's script starting (its bundle loaded and parsed). */
  scriptStartMs: number;
  /** The utterances in the document at the first paint, and whether they reach the view's end. */
  firstPaintUtterances: number;
  firstPaintFillsView: boolean;
  /** From the navigation's start until every entry is in the document. */
  allDrawnMs: number | null;
  /** The long tasks until then. */
  longTasksUntilAllDrawn: number[];
  stamps: number[];
  longTasks: number[];
  activeChanges: number;
  lookupNs: Record<string, number>;
  done: boolean;
}

const bench: CaptureBench = {
  firstPaintMs: null,
  scriptStartMs: performance.now(),
  firstPaintUtterances: 0,
  firstPaintFillsView: false,
  allDrawnMs: null,
  longTasksUntilAllDrawn: [],
  stamps: [],
  longTasks: [],
  activeChanges: 0,
  lookupNs: {},
  done: false,
};
Object.assign(window, { __CAPTURE_BENCH__: bench });

new PerformanceObserver((list) => {
  for (const entry of list.getEntries()) bench.longTasks.push(entry.duration);
}).observe({ type: "longtask", buffered: true });

const SPEAKERS = ["A", "B", "C", "D"];
const WORDS =
  "we should ship the quarterly plan once the review of budget and hiring is done".split(" ");

function meeting(utteranceCount: number, seconds: number) {
  const step = seconds / utteranceCount;
  return Array.from({ length: utteranceCount }, (_, i) => ({
    speaker: SPEAKERS[i % SPEAKERS.length],
    text: Array.from({ length: 8 + (i % 17) }, (_, w) => WORDS[(i + w) % WORDS.length]).join(" "),
    start: i * step,
    end: i * step + step * 0.9,
  }));
}

// "?utterances=N" loads a meeting of N utterances over the same 3 hours (the first paint's
// anchor); "&paint-only" stops once every entry is drawn.
const query = new URLSearchParams(location.search);
const UTTERANCES = meeting(Number(query.get("utterances") ?? 3600), 3 * 3600);
const PAINT_ONLY = query.has("paint-only");
const MARKERS = Array.from({ length: 200 }, (_, i) => ({
  id: `m${i}`,
  timestamp_sec: i * 54 + 7,
  label: i % 3 ? `Marker ${i}` : null,
  color: "#e5484d",
  type: "flag",
}));
const FOLLOW_MS = 30_000;
const SPEED = 2;
const TIME_UPDATE_MS = 250;

function timeLookups() {
  for (const count of [3600, 360_000]) {
    const locate = createUtteranceLocator(meeting(count, 3 * 3600));
    const runs = 200_000;
    const began = performance.now();
    let sink = 0;
    for (let i = 0; i < runs; i++) sink += locate((i * 7.3) % 10_800) ?? 0;
    bench.lookupNs[String(count)] = ((performance.now() - began) * 1e6) / runs + (sink < 0 ? 1 : 0);
  }
}

function recordFrame(stamp: number) {
  bench.stamps.push(stamp);
  if (!bench.done) requestAnimationFrame(recordFrame);
}

const displayName = (speaker: string) => `Speaker ${speaker}`;
const names = SPEAKERS.map((speaker) => `Speaker ${speaker}`);
const nothing = () => {};
const LAST_ENTRY = `#note-utt-${UTTERANCES.length - 1}`;

/** Runs `then` in the task after the next paint. */
const afterPaint = (then: () => void) => requestAnimationFrame(() => setTimeout(then));

/** Called in the frame of the first paint, before it: what that paint shows. */
function noteFirstPaintShows() {
  const shown = document.querySelectorAll('[id^="note-utt-"]');
  const view = document.querySelector('[data-testid="transcript-scroll"]')!.getBoundingClientRect();
  bench.firstPaintUtterances = shown.length;
  bench.firstPaintFillsView =
    (shown[shown.length - 1]?.getBoundingClientRect().bottom ?? 0) >= view.bottom;
}

/** When the first paint with content happened, from the navigation's start. */
const firstContentfulPaint = () =>
  new Promise<number>((resolve) => {
    new PerformanceObserver((list, observer) => {
      const paint = list.getEntriesByName("first-contentful-paint")[0];
      if (!paint) return;
      observer.disconnect();
      resolve(paint.startTime);
    }).observe({ type: "paint", buffered: true });
  });

/** Resolves once every entry is in the document, checking after each paint. */
const allDrawn = () =>
  new Promise<void>((resolve) => {
    const check = () => (document.querySelector(LAST_ENTRY) ? resolve() : afterPaint(check));
    check();
  });

function Bench() {
  const [time, setTime] = useState<number | null>(null);
  useEffect(() => {
    requestAnimationFrame(noteFirstPaintShows);
    afterPaint(async () => {
      bench.firstPaintMs = await firstContentfulPaint();
      await allDrawn();
      bench.allDrawnMs = performance.now();
      bench.longTasksUntilAllDrawn = [...bench.longTasks];
      if (PAINT_ONLY) {
        bench.done = true;
        return;
      }
      requestAnimationFrame(recordFrame);
      const began = performance.now();
      const timer = setInterval(() => {
        const elapsed = performance.now() - began;
        setTime(60 + (elapsed / 1000) * SPEED);
        if (elapsed >= FOLLOW_MS) {
          clearInterval(timer);
          bench.done = true;
          timeLookups();
        }
      }, TIME_UPDATE_MS);
    });
  }, []);
  const utteranceSlot = time === null ? null : Math.floor(time / 3);
  useEffect(() => {
    bench.activeChanges++;
  }, [utteranceSlot]);
  return (
    <div
      style={{ height: "100vh", display: "flex", flexDirection: "column", font: "14px sans-serif" }}
    >
      <CaptureTab
        transcript="3-hour meeting"
        utterances={UTTERANCES}
        markers={MARKERS}
        status="ready"
        currentTime={time}
        timestampsPlayable
        displayName={displayName}
        speakerNames={names}
        onSeek={nothing}
        onSpeakerClick={nothing}
        onLabelSpeakers={nothing}
        onGenerateNotes={nothing}
        onOpenShare={nothing}
      />
    </div>
  );
}

i18nInit();
createRoot(document.getElementById("root")!).render(<Bench />);
