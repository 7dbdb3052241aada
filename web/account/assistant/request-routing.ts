// Whether a typed request is a question to answer in the bar or text to write into the user's
// field, which draft task it asks for, and the hosted router's decision, trusted to write only
// from a confidence floor up.
import { failureMessage, memoryApi, type RouteRequest } from "../../notes/memory/memory-api";

export type RequestClass = "write" | "answer";
export type DraftTask = "answer" | "reply" | "edit_selection" | "summarize" | "edit" | "continue";

export interface RouteDecision {
  /** As the router gives it: "open", "ask", "write" or another; null when it gives none. */
  intent: string | null;
  confidence: number;
  subintent: string | null;
  memoryQuery: string | null;
  appName: string | null;
  /** The router's own value, "llm" when it gives none, "fallback" for the local heuristic. */
  source: string;
}

export interface FieldInformation {
  selectedText?: string | null;
  fieldText?: string | null;
  hasFocusedField?: boolean;
  /** Overrides every rule. */
  task?: DraftTask | null;
}

export const WRITE_CONFIDENCE_FLOOR = 0.6;
const DEFAULT_CONFIDENCE = 0.5;

const matchesAny = (text: string, patterns: readonly RegExp[]) =>
  patterns.some((pattern) => pattern.test(text));

const IDENTITY_QUESTIONS = [
  /\bwho (are|r) (you|u)\b/i,
  /\bwhat (are|is) (you|your name)\b/i,
  /\b(what'?s|whats|what’s) your name\b/i,
  /\bare you (brimwatch|an? ai|chatgpt|claude|gpt|cursor)\b/i,
];

const QUESTIONS = [
  /^(hey|hi|hello|yo)[,!]*$/i,
  /^(how are you|how's it going|how is it going|what'?s up|how('s| is) everything|how('s| is) your day)\b/i,
  /^(tell me|remind me|do you (know|remember)|what's|whats|what’s)\b/i,
  /^(what|why|who|when|where|which|whose)\b/i,
  /^how\s+(do|does|did|should|can|could|would|will|is|are)\b/i,
  /^explain\s+(what|why|how|who|when|where)\b/i,
];

/** Questions only when the text ends with "?". */
const ASKED_QUESTIONS = [/^how\b/i, /^(is|are|am|was|were|does|did|do)\b/i];

const WRITE_REQUESTS = [
  /\b(write|draft|send|compose|give me|make me)\b.*\b(reply|response|message|text|answer|dm)\b/,
  /^(reply|respond|answer)\b/,
  /\b(respond|reply|answer)\b.*\b(how i would|for me|to (him|her|them|dorla|this))\b/,
  /\brespond how i would\b/,
];

const RECALL_REQUESTS = [
  /\b(yesterday|last (night|week|month|time)|earlier|ago|the other day|this morning)\b/,
  /\bwhat (did|do|have) (i|we|he|she|they|[a-z]+) (say|talk|discuss|decide|tell|mention)/,
  /\b(talk|talked|discuss|discussed|decide|decided|agree|agreed|say|said|tell|told|mention|mentioned)\b.*\b(about|with|to)\b/,
  /\b(remind me|do you remember|remember when|what was|who (is|was))\b/,
];

const TERMINAL_APPS = /terminal|iterm|warp|kitty|alacritty|ghostty|wezterm/i;

export function isIdentityQuestion(text: string): boolean {
  return matchesAny(text, IDENTITY_QUESTIONS);
}

export function isQuestion(text: string): boolean {
  const trimmed = text.trim();
  return (
    trimmed === "" ||
    isIdentityQuestion(trimmed) ||
    matchesAny(trimmed, QUESTIONS) ||
    (trimmed.endsWith("?") && matchesAny(trimmed, ASKED_QUESTIONS))
  );
}

/** A question, also after a leading "please" or a greeting. */
export function isConversationalRequest(text: string): boolean {
  const trimmed = text.trim();
  if (trimmed === "") return false;
  const rest = trimmed.replace(/^(please\s+)/i, "");
  if (isQuestion(rest)) return true;
  const afterGreeting = rest.replace(/^(hey|hi|hello|yo)[,!\s]+/i, "");
  return afterGreeting !== rest && isQuestion(afterGreeting);
}

export function isWriteRequest(text: string): boolean {
  const lowered = text.trim().toLowerCase();
  return lowered !== "" && matchesAny(lowered, WRITE_REQUESTS);
}

export function isRecallRequest(text: string): boolean {
  const lowered = text.trim().toLowerCase();
  return lowered !== "" && matchesAny(lowered, RECALL_REQUESTS);
}

/** In a terminal the field's text is neither read nor replaced. */
export function isTerminalApp(app: string | null | undefined): boolean {
  return app != null && TERMINAL_APPS.test(app);
}

export function classifyRequest(text: string, fieldInPlay: boolean): RequestClass {
  const trimmed = text.trim();
  if (isWriteRequest(trimmed)) return "write";
  if (fieldInPlay) return trimmed !== "" && isConversationalRequest(trimmed) ? "answer" : "write";
  return "answer";
}

/** The local decision, taken when the router cannot be reached. */
export function heuristicRoute(request: RouteRequest): RouteDecision {
  const hint = (request.hint ?? "").trim();
  const fieldInPlay = (request.fieldText ?? "").trim() !== "" || request.hasFocusedField === true;
  const decision = {
    confidence: DEFAULT_CONFIDENCE,
    memoryQuery: null,
    appName: null,
    source: "fallback",
  };
  if (classifyRequest(hint, fieldInPlay) === "write") {
    return { ...decision, intent: "write", subintent: null };
  }
  const recall = isRecallRequest(hint);
  return {
    ...decision,
    intent: "ask",
    subintent: recall ? "recall" : "screen",
    memoryQuery: recall && hint !== "" ? hint : null,
  };
}

const textOrNull = (value: unknown) => (typeof value === "string" ? value : null);

/** The hosted router's decision (the heuristic when it fails); a "write" below the confidence
 *  floor is answered in the bar instead. Never fails. */
export async function routeIntent(request: RouteRequest): Promise<RouteDecision> {
  let decision: RouteDecision;
  try {
    const answer = await memoryApi.route(request);
    decision = {
      intent: textOrNull(answer.intent),
      confidence: typeof answer.confidence === "number" ? answer.confidence : DEFAULT_CONFIDENCE,
      subintent: textOrNull(answer.subintent),
      memoryQuery: textOrNull(answer.memoryQuery),
      appName: textOrNull(answer.appName),
      source: textOrNull(answer.source) ?? "llm",
    };
  } catch (error) {
    console.warn(
      "[Brimwatch] router failed; using heuristic fallback",
      failureMessage(error) ?? String(error),
    );
    decision = heuristicRoute(request);
  }
  if (decision.intent === "write" && decision.confidence < WRITE_CONFIDENCE_FLOOR) {
    console.log(`[Brimwatch] router downgraded write (conf=${decision.confidence}) -> ask/screen`);
    return { ...decision, intent: "ask", subintent: "screen", memoryQuery: null };
  }
  return decision;
}

/** The draft task for a kind ("reply", "continue", "summarize", ...), the field and the hint. */
export function chooseTask(kind: string, field: FieldInformation, hint?: string | null): DraftTask {
  if (field.task) return field.task;
  const selection = (field.selectedText ?? "").trim();
  const fieldText = (field.fieldText ?? "").trim();
  const request = (hint ?? "").trim();
  const fieldInPlay = selection !== "" || fieldText !== "" || field.hasFocusedField === true;
  if (classifyRequest(request, fieldInPlay) === "answer") return "answer";
  if (selection === "" && isWriteRequest(request)) return "reply";
  if (selection !== "") return "edit_selection";
  if (kind === "summarize" && fieldText === "" && request === "") return "summarize";
  if (fieldText !== "") return request !== "" || kind !== "continue" ? "edit" : "continue";
  return kind === "summarize" ? "summarize" : "reply";
}
