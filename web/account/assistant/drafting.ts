// The assistant's text for a reading of the screen: a draft for the user's field, an answer for
// the bar, or a question back when writing would mean guessing. The hosted memory function drafts;
// when it brings nothing, a prompt built here goes to the chat function as a temporary chat, which
// is deleted afterwards. Without the debug switch the log lines carry lengths, ids and times only.
import { deleteChat } from "../../notes/chat/chat-history";
import { streamChat } from "../../notes/chat/stream-chat";
import { failureMessage, memoryApi } from "../../notes/memory/memory-api";
import type { MemoryRecord } from "../../notes/memory/memory-types";
import { emit } from "../../platform/native";
import {
  DEBUG_LOG_EVENT,
  LLM_PROMPT_EVENT,
  type LlmPromptPayload,
} from "../../platform/windows/assistant-shared";
import { isAssistantDebug, loggedText } from "./assistant-debug";
import { chooseTask, type DraftTask } from "./request-routing";
import { redactForPrompt, type FusedContext } from "./screen-context";

export type DraftSurface = "hud" | "insert";

export interface DraftResult {
  text: string;
  surface: DraftSurface;
  /** The same text. */
  trim(): string;
}

export interface HistoryTurn {
  role: "user" | "assistant";
  content: string;
}

export interface DraftOptions {
  fieldText?: string | null;
  selectedText?: string | null;
  hasFocusedField?: boolean;
  app?: string | null;
  task?: DraftTask | null;
  history?: HistoryTurn[];
}

/** A memory as the notes query answers it. */
type NoteMemory = Pick<MemoryRecord, "searchable_text" | "protection_mode">;

export const NO_CONTEXT_QUESTION =
  "I don't have enough from this screen or your memories to write that without guessing. What should I write, and who is it for?";

export const STOP_WORDS: ReadonlySet<string> = new Set(
  (
    "the and for with from this that your you are was were have has had will would could should " +
    "what when where which who how why not but just about into than then them they their there " +
    "here want need like yeah okay ok hey hi hello please thanks thank good great today tomorrow " +
    "tonight free new tab window untitled document inbox compose reply sent drafts message " +
    "messages mail chat imessage"
  ).split(" "),
);

export const APP_WORDS: ReadonlySet<string> = new Set(
  "messages mail slack chrome safari gmail outlook discord whatsapp notes notion google microsoft apple".split(
    " ",
  ),
);

const THREAD_MAX = 1600;
const NOTES_QUERY_MAX = 240;
const NOTES_QUERY_MIN = 3;
const NOTES_QUERY_LIMIT = 8;
const NOTES_MAX = 4;
const HISTORY_MAX = 8;
const RECALL_LIMIT = 12;

export function draftResult(text: string, surface: DraftSurface): DraftResult {
  const trimmed = text.trim();
  return { text: trimmed, surface, trim: () => trimmed };
}

const emptyResult = (task: string | null): DraftResult =>
  draftResult("", task === "answer" ? "hud" : "insert");

const nonBlank = (value: string | null | undefined): value is string =>
  value != null && value.trim() !== "";
const lastChars = (text: string, count: number) =>
  text.length > count ? text.slice(text.length - count) : text;
const started = () => performance.now();
const since = (start: number) => Math.round(performance.now() - start);
const messageOf = (error: unknown) => failureMessage(error) ?? String(error);

/** A value for a JSON log line: as it is with the debug switch, else texts as their lengths. */
function loggedValue(value: unknown): unknown {
  if (isAssistantDebug()) return value;
  if (typeof value === "string") return `<${value.length} chars>`;
  if (Array.isArray(value)) return value.map(loggedValue);
  if (typeof value === "object" && value !== null) {
    return Object.fromEntries(Object.entries(value).map(([key, item]) => [key, loggedValue(item)]));
  }
  return value;
}

const loggedJson = (value: unknown) => JSON.stringify(loggedValue(value) ?? null);

/** Writes the line to the console and hands it to the native side's standard error. */
export function debugLog(line: string): void {
  console.log(line);
  emit(DEBUG_LOG_EVENT, line).catch(() => undefined);
}

/** The text with literal "\n", "\r\n" and "\t" turned into real ones, when it has no real line
 *  break. */
export function unescapeLiteralNewlines(text: unknown): string {
  if (typeof text !== "string") return "";
  if (!/\\[nr]/.test(text) || /[\r\n]/.test(text)) return text;
  return text
    .replace(/\\r\\n/g, "\n")
    .replace(/\\n/g, "\n")
    .replace(/\\t/g, "\t");
}

/** The bare message of a model text: no code fence, quotes, leading label or note citations. */
export function cleanDraftText(text: unknown): string {
  if (typeof text !== "string") return "";
  return unescapeLiteralNewlines(text)
    .trim()
    .replace(/^```[a-z]*\n?/, "")
    .replace(/\n?```$/, "")
    .trim()
    .replace(/^["'“”]+/, "")
    .replace(/["'“”]+$/, "")
    .trim()
    .replace(
      /^(here(?:'s| is) (?:a |the )?(?:suggested )?reply|reply|draft|message)\s*[:—-]\s*/i,
      "",
    )
    .replace(/\s*Source: note [^.]*\./gi, "")
    .trim();
}

export function looksLikeRefusal(text: string): boolean {
  return /not enough (context|information)|don't have enough|cannot (draft|write|help) without|i('d| would) be guessing|who (is this|should this go) for/i.test(
    text,
  );
}

/** A model text with its surface: questions back and refusals go to the bar. */
export function classifyDraftText(text: unknown, task: string | null, clarify: boolean) {
  const clean = cleanDraftText(text);
  if (clean === "") return emptyResult(task);
  if (task === "answer") return draftResult(clean, "hud");
  const question = /^CLARIFY:\s*([\s\S]+)/i.exec(clean)?.[1].trim() ?? "";
  if (clarify || question !== "") return draftResult(question || clean, "hud");
  return draftResult(clean, looksLikeRefusal(clean) ? "hud" : "insert");
}

export function toDraftResult(value: unknown): DraftResult {
  if (typeof value === "string") return draftResult(value, "insert");
  if (typeof value === "object" && value !== null) {
    const { text, surface } = value as { text?: unknown; surface?: unknown };
    return draftResult(typeof text === "string" ? text : "", surface === "hud" ? "hud" : "insert");
  }
  return draftResult("", "insert");
}

/** Lower-case words of at least 4 characters that are neither stop words nor app names. */
export function keywordSet(text: string): string[] {
  const words = new Set<string>();
  for (const piece of text.toLowerCase().split(/[^a-z0-9]+/)) {
    if (piece.length >= 4 && !STOP_WORDS.has(piece) && !APP_WORDS.has(piece)) words.add(piece);
  }
  return [...words];
}

export function noteTerms(thread: string, windowTitle: string | null | undefined): string[] {
  const terms = new Set(keywordSet(`${windowTitle ?? ""} ${thread}`));
  for (const piece of (windowTitle ?? "")
    .trim()
    .toLowerCase()
    .split(/[^a-z0-9]+/)) {
    const short = piece.length >= 2 && piece.length <= 3;
    if (short && !STOP_WORDS.has(piece) && !APP_WORDS.has(piece)) terms.add(piece);
  }
  return [...terms];
}

export function matchesNoteTerms(noteText: string, terms: readonly string[]): boolean {
  if (terms.length === 0) return false;
  if (keywordSet(noteText).some((word) => terms.includes(word))) return true;
  const lowered = noteText.toLowerCase();
  return terms.some(
    (term) => term.length <= 3 && new RegExp(`(^|[^a-z0-9])${term}([^a-z0-9]|$)`).test(lowered),
  );
}

/** Up to 4 unprotected memories whose text shares a term with the thread or the window title. */
export function pickRelevantNotes<T extends NoteMemory>(
  memories: readonly T[],
  thread: string,
  windowTitle: string | null | undefined,
): T[] {
  const terms = noteTerms(thread, windowTitle);
  if (terms.length === 0) return [];
  const picked: T[] = [];
  for (const memory of memories) {
    if (picked.length >= NOTES_MAX) break;
    if (memory.protection_mode === "protected") continue;
    const text = (memory.searchable_text ?? "").trim();
    if (text !== "" && matchesNoteTerms(text, terms)) picked.push(memory);
  }
  return picked;
}

/** The screen's conversation, masked, its last 1600 characters; empty when there is none. */
function draftThreadText(context: FusedContext): string {
  const thread = (context.onScreen.thread ?? context.onScreen.snippet ?? "").trim();
  return thread === "" ? "" : lastChars(redactForPrompt(thread, { emails: false }), THREAD_MAX);
}

async function fetchFallbackNotes(
  context: FusedContext,
  thread: string,
  hint: string | null | undefined,
): Promise<NoteMemory[]> {
  const title = context.onScreen.windowTitle;
  const query = [title, (hint ?? "").trim(), ...noteTerms(thread, title)]
    .filter(nonBlank)
    .join(" ")
    .replace(/\s+/g, " ")
    .trim()
    .slice(0, NOTES_QUERY_MAX);
  if (query.length < NOTES_QUERY_MIN) return [];
  const start = started();
  try {
    const answer = await memoryApi.query(query, NOTES_QUERY_LIMIT);
    const notes = pickRelevantNotes(answer.memories ?? [], thread, title);
    console.log(`[Brimwatch] chat-fallback memory.query notes=${notes.length} ${since(start)}ms`);
    return notes;
  } catch {
    console.log(`[Brimwatch] chat-fallback memory.query failed ${since(start)}ms`);
    return [];
  }
}

function taskInstruction(kind: string, place: string): string {
  if (kind === "summarize") {
    return `Write a short summary of the conversation in ${place} that I can paste.`;
  }
  if (kind === "continue") return `Continue my in-progress text in ${place} in my voice.`;
  return `Write my next reply in ${place}. Answer the latest message.`;
}

const ANSWER_RULE =
  "ABSOLUTE RULE: You are Brimwatch, the watchman inside Velka Desktop. If they ask who you are, what you are, or your name: say you are Brimwatch — not the app on screen, not the person in the thread, and not ChatGPT, Claude, or Cursor. Otherwise answer the user. Use the screen, notes, and HUD chat so far as evidence. Do not draft a message they would send. Output only the answer — no quotes, no preamble.";
const WRITE_RULE =
  "ABSOLUTE RULE: You are Brimwatch writing text the user will send. Write in their voice; do not sign as Brimwatch unless they asked you to identify yourself. If you would have to invent the recipient, the facts, the code, or the request, do not write a draft — output exactly `CLARIFY: ` followed by one short question. Otherwise reply to the conversation below. Ignore notes unless they clearly help THIS message. Output ONLY the message body — no quotes, no preamble.";

export function buildChatFallbackPrompt(
  context: FusedContext,
  kind: string,
  thread: string,
  notes: readonly NoteMemory[],
  hint: string | null | undefined,
  options: DraftOptions = {},
): string {
  const { app, windowTitle } = context.onScreen;
  const place = [app, windowTitle].filter(nonBlank).join(" — ") || "this chat";
  const answer = options.task === "answer";
  const selection = (options.selectedText ?? "").trim();
  const field = (options.fieldText ?? "").trim();
  const notesText = notes
    .map((note) => (note.searchable_text ?? "").trim())
    .filter((text) => text !== "")
    .map((text) => `- ${text}`)
    .join("\n");
  const historyText = (options.history ?? [])
    .filter((turn) => nonBlank(turn.content))
    .slice(-HISTORY_MAX)
    .map((turn) => `${turn.role === "assistant" ? "Brimwatch" : "User"}: ${turn.content.trim()}`)
    .join("\n");

  let instruction: string;
  if (answer) {
    instruction = `Answer the user's question about ${place} using on-screen context and memories. Speak to the user; do not write a sendable message.`;
  } else if (selection !== "") {
    instruction = `Rewrite ONLY the selected excerpt in the compose box in ${place}. Output only that replacement.`;
  } else if (field !== "") {
    instruction = `Rewrite the in-progress compose-box draft in ${place} in my voice. Output the full revised message. If the draft is an instruction to myself (tell him about the meeting), write the sendable message — do not leave the meta-instruction in the output.`;
  } else {
    instruction = taskInstruction(kind, place);
  }

  const withBody = (heading: string, body: string) => `${heading}\n${body}`;
  const sections = [
    answer ? ANSWER_RULE : WRITE_RULE,
    instruction,
    nonBlank(windowTitle) ? `Conversation: ${windowTitle}` : "",
    thread !== ""
      ? withBody("Recent messages:", thread)
      : answer
        ? "No message text was captured; answer from the window title and notes."
        : "No message text was captured; write a short natural reply for this conversation.",
    !answer && selection !== ""
      ? withBody("Selected text to replace:", options.selectedText ?? "")
      : "",
    !answer && field !== "" && options.fieldText !== options.selectedText
      ? withBody("Full compose-box draft:", options.fieldText ?? "")
      : "",
    notesText !== ""
      ? withBody(
          answer ? "Notes that may help:" : "Optional notes (use only if they help this thread):",
          notesText,
        )
      : answer
        ? "No extra notes."
        : "No meeting notes apply. Reply only to the messages.",
    historyText !== "" ? withBody("HUD chat so far:", historyText) : "",
    nonBlank(hint)
      ? withBody(
          answer
            ? "User question:"
            : "User instruction — apply this to the current draft or selected text. Output the text to type, not an explanation of the change:",
          hint.trim(),
        )
      : "",
  ];
  return sections.filter((section) => section !== "").join("\n\n");
}

/** The draft of a one-message temporary chat, which is deleted afterwards. */
async function chatFallbackDraft(
  context: FusedContext,
  kind: string,
  thread: string,
  hint: string | null | undefined,
  options: DraftOptions,
): Promise<string> {
  const notesStart = started();
  const notes = await fetchFallbackNotes(context, thread, hint);
  const notesMs = since(notesStart);
  const prompt = buildChatFallbackPrompt(context, kind, thread, notes, hint, options);
  const streamStart = started();
  let chatId: string | undefined;
  let text = "";
  let failure: Error | undefined;
  await streamChat(
    { message: prompt },
    {
      onMeta: (meta) => (chatId = meta.chatId),
      onDelta: (delta) => (text += delta),
      onError: (error) => (failure = error),
    },
  );
  console.log(
    `[Brimwatch] chat-fallback stream ${since(streamStart)}ms notes=${notesMs}ms chars=${text.length}`,
  );
  if (chatId) void deleteChat(chatId);
  if (failure) throw failure;
  return cleanDraftText(text);
}

type Answer = Record<string, unknown>;
const shown = (value: unknown) => (value == null || value === "" ? "-" : String(value));

function logRetrieval(answer: Answer): void {
  const debug = answer.debug as Answer | undefined;
  if (typeof debug !== "object" || debug === null) {
    debugLog("[Brimwatch] memory.draft returned no debug (redeploy edge fn?)");
    return;
  }
  debugLog(
    `[Brimwatch] retrieval task=${shown(debug.task)} gate=${shown(debug.memoryGate)} mode=${shown(debug.retrievalMode)} ranked=${shown(debug.rankedCount)} selected=${shown(debug.selectedCount)}`,
  );
  debugLog(`[Brimwatch] retrieval query ${loggedJson(debug.retrievalQuery)}`);
  debugLog(`[Brimwatch] retrieval threadTokens ${loggedJson(debug.threadTokens)}`);
  const memories = Array.isArray(debug.memories) ? (debug.memories as Answer[]) : [];
  if (memories.length === 0) debugLog("[Brimwatch] retrieval memories: (none recalled)");
  for (const memory of memories) {
    debugLog(
      `[Brimwatch] mem ${memory.selected ? "✓" : "·"} score=${shown(memory.score)} sim=${shown(memory.similarity)} lex=${shown(memory.lexicalRank)} vec=${shown(memory.vectorRank)} kind=${shown(memory.kind)} :: ${loggedJson(memory.text)}`,
    );
  }
}

/** Logs the prompts the service used; the prompts leave the page only with the debug switch. */
function reportPrompts(answer: Answer, task: string): void {
  const system = typeof answer.promptSystem === "string" ? answer.promptSystem : "";
  const user = typeof answer.promptUser === "string" ? answer.promptUser : "";
  if (!answer.promptSystem && !answer.promptUser) return;
  console.log(`[Brimwatch] LLM SYSTEM\n${loggedText(system)}`);
  console.log(`[Brimwatch] LLM USER\n${loggedText(user)}`);
  if (!isAssistantDebug()) return;
  const payload: LlmPromptPayload = {
    task: typeof answer.task === "string" ? answer.task : task,
    system,
    user,
  };
  emit(LLM_PROMPT_EVENT, payload).catch(() => undefined);
}

export async function writeDraft(
  context: FusedContext,
  kind: string,
  hint?: string | null,
  options: DraftOptions = {},
): Promise<DraftResult> {
  const start = started();
  const { onScreen } = context;
  const thread = draftThreadText(context);
  const task = chooseTask(kind, options, hint);
  const field = (options.fieldText ?? "").trim();
  const selection = (options.selectedText ?? "").trim();
  const trimmedHint = (hint ?? "").trim();
  const history = options.history ?? [];
  console.log(
    `[Brimwatch] writeDraft start kind=${kind} task=${task} app=${shown(onScreen.app)} title=${loggedText(onScreen.windowTitle)} thread=${thread.length}chars field=${field.length}chars sel=${selection.length}chars hint=${trimmedHint ? "yes" : "no"} history=${history.length}`,
  );
  const request = {
    kind,
    task,
    app: onScreen.app,
    windowTitle: onScreen.windowTitle,
    url: onScreen.url,
    focusedName: onScreen.focusedName,
    thread: thread || null,
    hint: trimmedHint || null,
    fieldText: field ? (options.fieldText ?? null) : null,
    selectedText: selection ? (options.selectedText ?? null) : null,
    hasFocusedField: options.hasFocusedField ?? false,
    history,
  };
  console.log(`[Brimwatch] memory.draft request ${loggedJson(request)}`);

  const noContext =
    thread === "" && !nonBlank(onScreen.windowTitle) && field === "" && selection === "";
  if (noContext && !(task === "answer" && trimmedHint !== "")) {
    console.log(`[Brimwatch] writeDraft abort no context ${since(start)}ms`);
    return task === "answer" ? draftResult("", "hud") : draftResult(NO_CONTEXT_QUESTION, "hud");
  }

  try {
    const answer = (await memoryApi.draft(request)) as Answer;
    reportPrompts(answer, task);
    const clarify = answer.clarify === true;
    const result = classifyDraftText(answer.text ?? "", task, clarify);
    const memoryIds = Array.isArray(answer.memoryIds) ? answer.memoryIds : [];
    debugLog(
      `[Brimwatch] memory.draft result ${since(start)}ms chars=${result.text.length} surface=${result.surface} clarify=${clarify} task=${shown(answer.task ?? task)} usedMemories=${answer.usedMemories === true} memoryCount=${memoryIds.length} error=${shown(answer.error)} model=${shown(answer.modelId)}`,
    );
    debugLog(`[Brimwatch] memory.draft text ${loggedJson(result.text)}`);
    logRetrieval(answer);
    if (result.text !== "") {
      console.log(`[Brimwatch] writeDraft done via draft ${since(start)}ms`);
      return result;
    }
  } catch (error) {
    console.log(`[Brimwatch] memory.draft threw ${since(start)}ms`, messageOf(error));
  }

  try {
    const text = await chatFallbackDraft(context, kind, thread, hint, options);
    const result = classifyDraftText(text, task, false);
    console.log(
      `[Brimwatch] chat-fallback result ${since(start)}ms chars=${result.text.length} surface=${result.surface}`,
    );
    if (result.text !== "") {
      console.log(`[Brimwatch] writeDraft done via chat ${since(start)}ms`);
      return result;
    }
  } catch (error) {
    console.log(`[Brimwatch] chat-fallback threw ${since(start)}ms`, messageOf(error));
  }
  console.log(`[Brimwatch] writeDraft empty ${since(start)}ms`);
  return emptyResult(task);
}

/** `writeDraft`, never failing: a failure gives an empty result on the bar. */
export async function generateDraft(
  context: FusedContext,
  kind: string,
  hint?: string | null,
  options?: DraftOptions,
): Promise<DraftResult> {
  try {
    return toDraftResult(await writeDraft(context, kind, hint, options));
  } catch (error) {
    console.log("[Brimwatch] generateDraft threw", messageOf(error));
    return draftResult("", "hud");
  }
}

function systemTimeZone(): string | null {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || null;
  } catch {
    return null;
  }
}

/** The memory store's answer to a question about the past, for the bar; never fails. */
export async function answerFromMemory(question: string): Promise<DraftResult> {
  const asked = question.trim();
  if (asked === "") return draftResult("", "hud");
  const start = started();
  try {
    const answer = await memoryApi.query(asked, RECALL_LIMIT, {
      now: new Date().toISOString(),
      timezone: systemTimeZone(),
    });
    const label = answer.timeScope?.label;
    const scope = label
      ? ` scope=${label}${answer.timeScope?.widened === true ? "(widened)" : ""}`
      : "";
    debugLog(
      `[Brimwatch] recall query ${loggedJson(asked)} -> answer=${answer.answer?.length ?? 0}chars memories=${answer.memories?.length ?? 0} abstained=${answer.abstained === true}${scope}`,
    );
    console.log(`[Brimwatch] answerFromMemory ${since(start)}ms`);
    return draftResult(typeof answer.answer === "string" ? answer.answer : "", "hud");
  } catch (error) {
    console.log(`[Brimwatch] answerFromMemory threw ${since(start)}ms`, messageOf(error));
    return draftResult("", "hud");
  }
}
