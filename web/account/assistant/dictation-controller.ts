// Push-to-talk dictation: the key hook's start and stop open and finalise a streaming
// speech-to-text session on the microphone feed; the cleaned text goes into the application's own
// focused field, the other application's field, or the assistant bar. Start and stop steps run one
// after another; events of a run that is no longer current are dropped.
import { emit, invoke, listen } from "../../platform/native";
import { serviceClient } from "../../platform/service";
import {
  cleanWithTimeout,
  DICTATION_EVENT,
  dismissHud,
  type DictationEventPayload,
} from "../../platform/windows/assistant-shared";
import {
  BackendPcmAudioSource,
  fetchStreamingToken,
  streamingSessionFactory,
  type StreamingTranscriptionSession,
} from "../../recording/streaming";
import { activityApi } from "./activity-api";

export const STREAMING_TOKEN_REFRESH_MS = 45_000;
export const STREAMING_TOKEN_MAX_AGE_MS = 55_000;
export const DICTATION_SPEECH_MODEL = "universal-3-5-pro";
export const COULD_NOT_START = "Couldn't start dictation.";

export const EDITABLE_INPUT_TYPES: ReadonlySet<string> = new Set([
  "text",
  "search",
  "url",
  "email",
  "tel",
  "password",
  "number",
  "",
]);

const since = (start: number) => Math.round(performance.now() - start);

/** The hosted clean-up of dictated text; answers the input when the service gives neither a text
 *  nor an error. */
export async function cleanSpeech({
  text,
  fieldText,
}: {
  text: string;
  fieldText?: string;
}): Promise<{ text: string }> {
  const start = performance.now();
  try {
    const { data, error } = await serviceClient.functions.invoke<{
      text?: unknown;
      error?: unknown;
    }>("clean-speech", { body: fieldText === undefined ? { text } : { text, fieldText } });
    if (data?.error) console.log(`[Dictation] clean-speech server error: ${String(data.error)}`);
    if (typeof data?.text === "string") return { text: data.text };
    if (error) {
      const message = error instanceof Error && error.message ? error.message : "";
      throw new Error(message || "clean-speech request failed");
    }
    if (data?.error) throw new Error(String(data.error));
    return { text };
  } finally {
    console.log(`[Brimwatch] clean-speech ${since(start)}ms`);
  }
}

export async function cleanDictation(text: string): Promise<string> {
  const start = performance.now();
  const cleaned = await cleanWithTimeout(text, async (input) => {
    const answer = await cleanSpeech({ text: input });
    return answer.text ?? "";
  });
  console.log(
    `[Dictation] clean-speech ${since(start)}ms ${cleaned === text ? "passthrough" : "cleaned"} in=${text.length} out=${cleaned.length}`,
  );
  return cleaned;
}

type OwnField = HTMLInputElement | HTMLTextAreaElement | HTMLElement;

/** The page's focused own text field, when it is editable. */
function focusedOwnField(): OwnField | null {
  const active = document.activeElement;
  if (!(active instanceof HTMLElement)) return null;
  if (active.isContentEditable) return active;
  if (active instanceof HTMLTextAreaElement) {
    return active.readOnly || active.disabled ? null : active;
  }
  if (active instanceof HTMLInputElement) {
    const editable = EDITABLE_INPUT_TYPES.has((active.getAttribute("type") ?? "").toLowerCase());
    return active.readOnly || active.disabled || !editable ? null : active;
  }
  return null;
}

const endsInSpace = (text: string) => /\s$/.test(text);

/** Puts the text at the caret of the page's own focused field; false when none has focus. */
export function insertIntoOwnField(text: string): boolean {
  const field = focusedOwnField();
  if (!field) return false;
  const addition = text.trim();
  if (addition === "") return true;
  if (field instanceof HTMLInputElement || field instanceof HTMLTextAreaElement) {
    const { value } = field;
    const from = field.selectionStart ?? value.length;
    const to = field.selectionEnd ?? value.length;
    const before = value.slice(0, from);
    const inserted = before !== "" && !endsInSpace(before) ? ` ${addition}` : addition;
    field.value = before + inserted + value.slice(to);
    const caret = from + inserted.length;
    field.setSelectionRange(caret, caret);
  } else {
    const whole = field.textContent ?? "";
    const inserted = whole !== "" && !endsInSpace(whole) ? ` ${addition}` : addition;
    const selection = window.getSelection();
    const range = selection && selection.rangeCount > 0 ? selection.getRangeAt(0) : null;
    if (selection && range && selection.anchorNode && field.contains(selection.anchorNode)) {
      range.deleteContents();
      range.insertNode(document.createTextNode(inserted));
      range.collapse(false);
      selection.removeAllRanges();
      selection.addRange(range);
    } else {
      field.append(inserted);
    }
  }
  field.dispatchEvent(new Event("input", { bubbles: true }));
  return true;
}

let lastReportedFocus: boolean | null = null;

/** Tells the native core whether an own field has focus, only when that changed. */
export function reportSelfFieldFocus(focused: boolean): void {
  if (lastReportedFocus === focused) return;
  lastReportedFocus = focused;
  invoke("activity_set_self_field_focused", { focused }).catch(() => undefined);
}

/** Keeps the native core told whether an own field has focus; answers the stop function. */
export function selfFieldFocusTracker(): () => void {
  lastReportedFocus = null;
  const check = () => reportSelfFieldFocus(focusedOwnField() !== null);
  const onFocusOut = () => setTimeout(check, 0);
  const onBlur = () => reportSelfFieldFocus(false);
  document.addEventListener("focusin", check, true);
  document.addEventListener("focusout", onFocusOut, true);
  window.addEventListener("focus", check);
  window.addEventListener("blur", onBlur);
  check();
  return () => {
    document.removeEventListener("focusin", check, true);
    document.removeEventListener("focusout", onFocusOut, true);
    window.removeEventListener("focus", check);
    window.removeEventListener("blur", onBlur);
  };
}

interface DictationRun {
  id: number;
  target: "field" | "hud";
  openedHud: boolean;
  session: StreamingTranscriptionSession | null;
  segments: string[];
  partial: string;
  released: boolean;
}

function joinedText(run: DictationRun): string {
  const parts = [...run.segments];
  const partial = run.partial.trim();
  if (partial !== "") parts.push(partial);
  return parts.join(" ").replace(/\s+/g, " ").trim();
}

const tellBar = (phase: "partial" | "error" | "done", text: string) => {
  const payload: DictationEventPayload = { phase, text, target: "hud" };
  emit(DICTATION_EVENT, payload).catch(() => undefined);
};

/** Starts the dictation controller; answers the function that stops it. */
export function startDictationController(): () => void {
  let current: DictationRun | null = null;
  let runs = 0;
  let tokenCache: { token: string; at: number } | null = null;
  let steps: Promise<void> = Promise.resolve();
  let disposed = false;

  const stopTracker = selfFieldFocusTracker();
  const prefetchToken = () => {
    fetchStreamingToken().then(
      (token) => {
        if (!disposed) tokenCache = { token, at: Date.now() };
      },
      () => undefined,
    );
  };
  prefetchToken();
  const tokenTimer = setInterval(prefetchToken, STREAMING_TOKEN_REFRESH_MS);

  const startStep = async (payload: DictationEventPayload) => {
    const previous = current;
    if (previous) {
      previous.released = true;
      const session = previous.session;
      previous.session = null;
      await session?.cancel().catch(() => undefined);
    }
    runs += 1;
    const run: DictationRun = {
      id: runs,
      target: payload.target === "field" ? "field" : "hud",
      openedHud: Boolean(payload.openedHud),
      session: null,
      segments: [],
      partial: "",
      released: false,
    };
    current = run;
    const fresh = tokenCache && Date.now() - tokenCache.at < STREAMING_TOKEN_MAX_AGE_MS;
    const session = streamingSessionFactory.create({
      source: new BackendPcmAudioSource(),
      token: fresh ? tokenCache?.token : undefined,
      speechModel: DICTATION_SPEECH_MODEL,
      tailFlushMs: 250,
      finalizeTimeoutMs: 2500,
    });
    run.session = session;
    const forBar = run.target === "hud";
    session.onEvent((event) => {
      if (current !== run) return;
      if (event.kind === "partial") {
        run.partial = event.text;
        if (forBar) tellBar("partial", joinedText(run));
      } else if (event.kind === "segment") {
        run.segments.push(event.text);
        run.partial = "";
        if (forBar) tellBar("partial", joinedText(run));
      } else if (event.kind === "error" && forBar) {
        tellBar("error", event.error.message);
      }
    });
    try {
      await session.open();
    } catch (error) {
      if (current === run && forBar) {
        const message = error instanceof Error ? error.message : "";
        tellBar("error", message || COULD_NOT_START);
      }
    }
  };

  const stopStep = async () => {
    const run = current;
    if (!run || run.released) return;
    run.released = true;
    const session = run.session;
    run.session = null;
    try {
      await session?.finalize();
    } catch {
      await session?.cancel().catch(() => undefined);
    }
    if (current !== run) return;
    const joined = joinedText(run);
    current = null;
    const cleaned = joined === "" ? "" : await cleanDictation(joined);
    if (run.target === "field") {
      if (cleaned === "" || insertIntoOwnField(cleaned)) return;
      await activityApi.insertText(cleaned, { dismissHud: false, replace: "append" });
      return;
    }
    if (cleaned === "" && run.openedHud) await dismissHud();
    else tellBar("done", cleaned);
  };

  const queue = (step: () => Promise<void>) => {
    steps = steps.then(step).catch((error: unknown) => {
      console.log("[Dictation] step failed:", error);
    });
  };

  let unlisten: (() => void) | null = null;
  listen<DictationEventPayload | null>(DICTATION_EVENT, ({ payload }) => {
    if (payload?.phase === "start") queue(() => startStep(payload));
    else if (payload?.phase === "stop") queue(stopStep);
  }).then(
    (stop) => (disposed ? stop() : (unlisten = stop)),
    (error: unknown) => console.warn(`[Dictation] listening to ${DICTATION_EVENT} failed:`, error),
  );

  return () => {
    disposed = true;
    stopTracker();
    clearInterval(tokenTimer);
    const run = current;
    current = null;
    if (run) {
      run.released = true;
      const session = run.session;
      run.session = null;
      void session?.cancel().catch(() => undefined);
    }
    unlisten?.();
  };
}
