// The assistant's reading of the screen: the newest foreign window of the activity timeline as a
// cleaned conversation text, a one-line snippet and entity phrases, fused with a local search of
// the timeline and a query of the user's memories. Numbers, tokens and e-mail addresses are masked
// before any of it leaves the machine.
import { memoryApi } from "../../notes/memory/memory-api";
import type { MemoryRecord } from "../../notes/memory/memory-types";
import { activityApi, type ActivitySnapshot } from "./activity-api";
import { loggedText } from "./assistant-debug";

export interface ScreenReading {
  current: ActivitySnapshot | null;
  thread: string | null;
  snippet: string | null;
  /** Up to 6 phrases, in order of first appearance. */
  entities: string[];
}

export interface OnScreenContext {
  app: string | null;
  windowTitle: string | null;
  url: string | null;
  focusedName: string | null;
  focusedRole: string | null;
  snippet: string | null;
  thread: string | null;
}

export interface FusedContext {
  onScreen: OnScreenContext;
  localSnapshots: ActivitySnapshot[];
  meetingMemories: MemoryRecord[];
  cloudAnswer: string | null;
  cloudQuery: string;
}

export const ENTITY_NOISE_WORDS: ReadonlySet<string> = new Set([
  "the",
  "and",
  "for",
  "with",
  "from",
  "this",
  "that",
  "your",
  "you",
  "are",
  "was",
  "were",
  "have",
  "has",
  "had",
  "will",
  "would",
  "could",
  "should",
  "new",
  "tab",
  "window",
  "untitled",
  "document",
  "google",
  "chrome",
  "safari",
  "http",
  "https",
  "www",
  "com",
  "app",
  "inbox",
  "compose",
  "reply",
]);

/** Lines that are window chrome when they are nothing else, in any letter case. */
const CHROME_WORDS: ReadonlySet<string> = new Set([
  "search",
  "details",
  "photos",
  "info",
  "today",
  "yesterday",
  "delivered",
  "read",
  "imessage",
  "messages",
  "mail",
  "inbox",
  "sent",
  "drafts",
  "aa",
  "edit",
  "done",
  "cancel",
  "send",
]);

const RECENT_MINUTES = 30;
const RECENT_LIMIT = 12;
const LOOKUP_LIMIT = 8;
const THREAD_BUDGET = 2200;
const BODY_FLOOR = 400;
const LINE_MAX = 800;
const HEADER_LINES_MAX = 14;
const HEADER_FOLLOWER_MAX = 160;
const BODY_HEAD = 8;
const BODY_TAIL = 40;
const SNIPPET_MAX = 160;
const CLOUD_QUERY_MAX = 240;
const ENTITIES_MAX = 6;
const FALLBACK_WORDS_MAX = 5;

const HEADER_LINE = /^(to|from|cc|bcc|subject|sent|date)\s*[:：]?\s+/i;
const BARE_HEADER_LABEL = /^(to|from|cc|bcc|subject)$/i;
const CAPITALISED_PHRASE = /\b([A-Z][a-zA-Z0-9]+(?:\s+[A-Z][a-zA-Z0-9]+){0,3})\b/g;

const isHeaderLine = (line: string) => HEADER_LINE.test(line) || BARE_HEADER_LABEL.test(line);
const present = (value: string | null | undefined): value is string =>
  value != null && value !== "";
const lastChars = (text: string, count: number) =>
  text.length > count ? text.slice(text.length - count) : text;

/** The text with runs of 6+ digits, identifiers of 24+ characters and (unless `emails` is false)
 *  e-mail addresses masked. */
export function redactForPrompt(text: string, { emails = true }: { emails?: boolean } = {}) {
  const masked = text
    .replace(/\b\d{6,}\b/g, "[number]")
    .replace(/\b[A-Za-z0-9_-]{24,}\b/g, "[token]");
  return emails ? masked.replace(/[\w.+-]+@[\w-]+\.[\w.-]+/g, "[email]") : masked;
}

/** The program's own windows, passed over when a foreign one is available. */
export function isOwnApp(app: string | null | undefined): boolean {
  return present(app) && app.toLowerCase().includes("velka");
}

/** The header lines (e-mail style labels) near the top, each with the line after it. */
function headerBlock(lines: readonly string[]): Set<string> {
  const collected: string[] = [];
  for (let index = 0; index < lines.length && collected.length < HEADER_LINES_MAX; index += 1) {
    if (!isHeaderLine(lines[index])) continue;
    collected.push(lines[index]);
    const next = lines[index + 1];
    if (
      next !== undefined &&
      !isHeaderLine(next) &&
      next.length < HEADER_FOLLOWER_MAX &&
      !collected.includes(next)
    ) {
      collected.push(next);
    }
  }
  return new Set(collected);
}

/** The window's text as a conversation: chrome dropped, header lines first, then the start and
 *  the end of the rest within `budget` characters; null when nothing is left. */
export function buildThreadText(
  content: string | null | undefined,
  budget = THREAD_BUDGET,
): string | null {
  if (!present(content)) return null;
  const lines = content
    .split(/\n+/)
    .map((line) => line.trim())
    .filter((line) => line.length >= 2 && !CHROME_WORDS.has(line.toLowerCase()))
    .map((line) => lastChars(line, LINE_MAX));
  if (lines.length === 0) return null;

  const header = headerBlock(lines);
  const body = new Set<string>();
  for (const line of [...lines.slice(0, BODY_HEAD), ...lines.slice(-BODY_TAIL)]) {
    if (!header.has(line)) body.add(line);
  }
  const headerText = [...header].join("\n");
  const bodyBudget = Math.max(BODY_FLOOR, budget - headerText.length - 2);
  const bodyText = lastChars([...body].join("\n"), bodyBudget);
  const thread = redactForPrompt([headerText, bodyText].filter(present).join("\n\n"), {
    emails: false,
  });
  return thread === "" ? null : thread;
}

/** The first sentence of the text's last line, at most 160 characters, masked. */
export function lastLineSnippet(text: string | null | undefined): string | null {
  if (!present(text)) return null;
  const pieces = text
    .split(/[\n\r]/)
    .map((piece) => piece.trim())
    .filter(present);
  const last = pieces.at(-1) ?? text;
  const end = /[.!?]\s/.exec(last);
  const sentence = end ? last.slice(0, end.index + 1) : last;
  const snippet = redactForPrompt(sentence.slice(0, SNIPPET_MAX).trim());
  return snippet === "" ? null : snippet;
}

const isEntityWord = (word: string, minLength: number) =>
  word.length >= minLength && !ENTITY_NOISE_WORDS.has(word.toLowerCase());

/** Capitalised phrases of one to four words; without any, the first long words. */
export function extractEntities(text: string | null | undefined): string[] {
  if (!present(text)) return [];
  const phrases: string[] = [];
  for (const [, phrase] of text.matchAll(CAPITALISED_PHRASE)) {
    if (isEntityWord(phrase, 3) && !phrases.includes(phrase)) phrases.push(phrase);
  }
  if (phrases.length === 0) {
    for (const word of text.split(/[^A-Za-z0-9]+/)) {
      if (phrases.length >= FALLBACK_WORDS_MAX) break;
      if (isEntityWord(word, 4) && !phrases.includes(word)) phrases.push(word);
    }
  }
  return phrases.slice(0, ENTITIES_MAX);
}

const elapsedMs = (since: number) => Math.round(performance.now() - since);

/** The newest foreign window of the last 30 minutes (the newest of the program's own when there
 *  is no other), read into a thread, a snippet and entities. */
export async function readScreen(hint?: string | null): Promise<ScreenReading> {
  const started = performance.now();
  const snapshots = await activityApi.recentActivity(RECENT_MINUTES, RECENT_LIMIT);
  const current = snapshots.find((snapshot) => !isOwnApp(snapshot.app)) ?? snapshots[0] ?? null;
  const thread = buildThreadText(current?.content);
  const entities = extractEntities(
    [current?.windowTitle, current?.focusedName, current?.app, thread, hint]
      .filter(present)
      .join(" "),
  );
  const snippet = lastLineSnippet(thread) ?? lastLineSnippet(current?.focusedName);
  console.log(
    `[Brimwatch] readScreen ${elapsedMs(started)}ms app=${current?.app || "-"}` +
      ` title=${loggedText(current?.windowTitle)} focused=${loggedText(current?.focusedName)}` +
      ` thread=${thread?.length ?? 0}chars snapshots=${snapshots.length}`,
  );
  return { current, thread, snippet, entities };
}

function onScreenContext({ current, thread, snippet }: ScreenReading): OnScreenContext {
  return {
    app: current?.app || null,
    windowTitle: current?.windowTitle || null,
    url: current?.url || null,
    focusedName: current?.focusedName || null,
    focusedRole: current?.focusedRole || null,
    snippet,
    thread,
  };
}

/** The screen reading fused with a local timeline search and a memory query, run side by side.
 *  A failed memory query counts as no answer; a failed local search fails the call. */
export async function fuseCurrentContext(hint?: string | null): Promise<FusedContext> {
  const started = performance.now();
  const reading = await readScreen(hint);
  const cloudQuery = [hint, reading.entities.join(" "), reading.snippet]
    .filter(present)
    .join(" — ")
    .slice(0, CLOUD_QUERY_MAX)
    .trim();
  const localQuery = [hint, ...reading.entities].filter(present).join(" ");

  const lookupsStarted = performance.now();
  const [localSnapshots, cloud] = await Promise.all([
    localQuery ? activityApi.searchActivity(localQuery, LOOKUP_LIMIT) : [],
    cloudQuery ? memoryApi.query(cloudQuery, LOOKUP_LIMIT).catch(() => null) : null,
  ]);
  const meetingMemories = cloud?.memories ?? [];
  console.log(
    `[Brimwatch] fuseCurrentContext ${elapsedMs(started)}ms local+cloud=${elapsedMs(lookupsStarted)}ms` +
      ` localHits=${localSnapshots.length} cloudHits=${meetingMemories.length} hint=${hint ? "yes" : "no"}`,
  );
  return {
    onScreen: onScreenContext(reading),
    localSnapshots,
    meetingMemories,
    cloudAnswer: cloud?.answer ?? null,
    cloudQuery,
  };
}
