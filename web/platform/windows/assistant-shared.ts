// What the assistant's controllers in the main window and the assistant bar's page share: the
// events between them, the bar's state, the bar window's commands and the dictation text helpers.
// Only the desktop bridge is imported, so the bar page loads without the main application.
import { emit, invoke } from "../native";
import { isDesktopRuntime } from "./desktop-runtime";

export const DICTATION_EVENT = "brimwatch://dictation";
export const FUSED_EVENT = "activity://fused";
export const INVOKE_EVENT = "activity://invoke";
export const HINT_EVENT = "activity://hint";
export const GENERATE_EVENT = "activity://generate";
export const FIELD_PROMPT_EVENT = "activity://field-prompt";
export const LLM_PROMPT_EVENT = "activity://llm-prompt";
export const DEBUG_LOG_EVENT = "activity://debug-log";

/** One turn of the bar's chat. */
export interface HudChatTurn {
  role: "user" | "brimwatch";
  text: string;
  /** The assistant's turns only. */
  kind?: "answer" | "clarify";
}

/** The part of the on-screen context the bar reads. */
export interface HudContext {
  onScreen: { app: string | null; windowTitle: string | null };
}

/** The payload of "activity://fused". */
export interface HudState<Context extends HudContext = HudContext> {
  loading: false;
  ctx: Context | null;
  generating: boolean;
  generateAction: string | null;
  draft: string | null;
  draftError: string | null;
  chat: HudChatTurn[];
}

export type DictationPhase = "start" | "stop" | "partial" | "error" | "done";

/** The payload of "brimwatch://dictation". */
export interface DictationEventPayload {
  phase: DictationPhase;
  text?: string;
  target?: "hud" | "field";
  openedHud?: boolean;
}

/** The payload of "activity://llm-prompt". */
export interface LlmPromptPayload {
  task: string;
  system: string;
  user: string;
}

/** Runs `cmd` inside the desktop app only; a failure goes to `failureLog` (silent without). */
async function barCommand<T>(
  cmd: string,
  args: Record<string, unknown> | undefined,
  failureLog: string | null,
): Promise<T | undefined> {
  if (!isDesktopRuntime()) return undefined;
  try {
    return await invoke<T>(cmd, args);
  } catch (error) {
    if (failureLog) console.warn(failureLog, error);
    return undefined;
  }
}

export async function dismissHud(): Promise<void> {
  await barCommand("activity_overlay_dismiss", undefined, "[Brimwatch] dismiss failed:");
}

export async function focusHud(): Promise<void> {
  await barCommand("activity_overlay_focus", undefined, "[Brimwatch] focus failed:");
}

export async function setHudHeight(height: number): Promise<void> {
  await barCommand("activity_overlay_set_height", { height }, "[Brimwatch] resize failed:");
}

export async function triggerTick(): Promise<void> {
  await barCommand("activity_trigger_tick", undefined, null);
}

/** Whether an application of that name was opened. The name comes from the hosted router; the
 *  host answers false on this platform, and a real launcher needs an allow-list and the user's
 *  confirmation. */
export async function openApplication(name: string): Promise<boolean> {
  const opened = await barCommand<boolean>(
    "activity_open_application",
    { name },
    "[Brimwatch] openApplication failed",
  );
  return opened === true;
}

/** Sends the controller's state to every window. */
export async function pushFusedState(payload: HudState): Promise<void> {
  if (!isDesktopRuntime()) return;
  try {
    await emit(FUSED_EVENT, payload);
  } catch (error) {
    console.warn("[Brimwatch] payload push failed:", error);
  }
}

export const CLEAN_SPEECH_TIMEOUT_MS = 8000;

const FILLER_WORDS = /\b(?:um+|uh+|erm+)\b/gi;
const COMMA_RUNS = /(?:,\s*){2,}/g;
const SELF_CORRECTION = /[\w']+[.,]?\s+i\s+mean\s+/gi;
const SPACE_BEFORE_PUNCTUATION = /\s+([.,!?])/g;

const collapse = (text: string) => text.replace(/\s+/g, " ").trim();

/** Dictated text without fillers, comma runs and "X, I mean" self-corrections. */
export function cleanDictationText(text: string): string {
  if (text.trim() === "") return "";
  const withoutFillers = collapse(text.replace(FILLER_WORDS, " ").replace(COMMA_RUNS, " "));
  return collapse(withoutFillers.replace(SELF_CORRECTION, "")).replace(
    SPACE_BEFORE_PUNCTUATION,
    "$1",
  );
}

/** The server's clean-up when it answers a non-blank text in time, else the local one. */
export async function cleanWithTimeout(
  text: string,
  serverClean: (text: string) => Promise<string>,
  timeoutMs = CLEAN_SPEECH_TIMEOUT_MS,
): Promise<string> {
  if (text === "") return "";
  const local = cleanDictationText(text);
  if (timeoutMs <= 0) return local;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<string>((resolve) => {
    timer = setTimeout(() => resolve(local), timeoutMs);
  });
  try {
    const winner = await Promise.race([serverClean(text).then((answer) => answer.trim()), timeout]);
    return winner === "" ? local : winner;
  } catch {
    return local;
  } finally {
    clearTimeout(timer);
  }
}

/** The bar's input after a dictation phase: the addition once, after a blank. */
export function mergeDictationText(
  existing: string,
  phase: DictationPhase,
  addition: string,
): string {
  if (phase === "stop") return existing;
  const added = addition.trim();
  if (added === "") return existing;
  const current = existing.trim();
  if (current === added || current.endsWith(added)) return existing;
  return current === "" ? added : `${current} ${added}`;
}
