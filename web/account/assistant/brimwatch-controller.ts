// The assistant bar's controller in the main window: reads the screen, routes a typed request,
// drafts or answers, types the result into the user's field and pushes its state to the bar.
// Each request takes a number; an older request stops at its next checkpoint.
import { failureMessage } from "../../notes/memory/memory-api";
import { listen } from "../../platform/native";
import {
  dismissHud,
  FIELD_PROMPT_EVENT,
  GENERATE_EVENT,
  HINT_EVENT,
  INVOKE_EVENT,
  openApplication,
  pushFusedState,
  triggerTick,
  type HudChatTurn,
  type HudState,
} from "../../platform/windows/assistant-shared";
import { activityApi, type FocusedDraft } from "./activity-api";
import { answerFromMemory, generateDraft, type DraftOptions, type HistoryTurn } from "./drafting";
import { chooseTask, classifyRequest, isTerminalApp, routeIntent } from "./request-routing";
import { fuseCurrentContext, redactForPrompt, type FusedContext } from "./screen-context";

const ROUTE_THREAD_MAX = 800;
const FIELD_TEXT_MAX = 2000;
const FIELD_LINES_MAX = 40;
const ERROR_MESSAGE_MAX = 120;
const INTERNAL_FAULTS = [
  "generatedraft",
  "trim is not a function",
  "is not an object",
  "intermediate value",
];

export const COULD_NOT_ANSWER = "Couldn't answer that.";
export const COULD_NOT_EDIT = "Couldn't edit this draft.";
export const COPIED_TO_CLIPBOARD = "Couldn't insert — draft copied to the clipboard.";
export const COULD_NOT_DO = "Couldn't do that just now. Try again.";
export const COULD_NOT_DRAFT = "Couldn't draft anything from this context.";

const SELECTION_REWRITE =
  "Rewrite only the selected text into the message to send. If it's an instruction (tell him about X, say I'm tired), follow it using on-screen context and memories — write the actual message, not the instruction.";
const FIELD_REWRITE =
  "Rewrite this into the message I should send. If it contains an instruction like “tell him about the meeting yesterday”, follow it using on-screen context and memories. Write the actual message. Do not leave meta-instructions like “tell him” in the output.";

/** The error's own message when it is short and no internal fault, else the fallback. */
export function userFacingError(error: unknown, fallback: string): string {
  const message = failureMessage(error);
  if (message === null || message.length > ERROR_MESSAGE_MAX) return fallback;
  const lowered = message.toLowerCase();
  return INTERNAL_FAULTS.some((fault) => lowered.includes(fault)) ? fallback : message;
}

/** The field text with the first occurrence of the selection replaced; null when not found. */
export function spliceSelection(
  fieldText: string,
  selectedText: string,
  newText: string,
): string | null {
  if (fieldText === "" || selectedText === "") return null;
  const at = fieldText.indexOf(selectedText);
  if (at < 0) return null;
  return fieldText.slice(0, at) + newText + fieldText.slice(at + selectedText.length);
}

/** The trimmed field text; empty when longer than 2000 characters or 40 lines. */
export function usableFieldText(fieldText: string | null | undefined): string {
  const text = (fieldText ?? "").trim();
  if (text.length > FIELD_TEXT_MAX || text.split("\n").length > FIELD_LINES_MAX) return "";
  return text;
}

const nonBlank = (value: string | null | undefined): value is string =>
  value != null && value.trim() !== "";
const since = (start: number) => Math.round(performance.now() - start);
const lastChars = (text: string, count: number) =>
  text.length > count ? text.slice(text.length - count) : text;

async function copyToClipboard(text: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    // The draft stays in the bar's chat.
  }
}

type StateFields = Omit<HudState<FusedContext>, "loading" | "chat">;

/** Starts listening to the bar's and the key hook's events; answers the function that stops. */
export function startBrimwatchController(): () => void {
  let lastContext: FusedContext | null = null;
  let lastPrompt = "";
  let chat: HudChatTurn[] = [];
  let lastFocus: FocusedDraft = {
    fieldText: null,
    selectedText: null,
    hasSelection: false,
    hasFocusedField: false,
  };
  let requestNumber = 0;
  let disposed = false;

  const push = (fields: StateFields) => {
    if (disposed) return;
    void pushFusedState({ loading: false, ...fields, chat: [...chat] });
  };
  const say = (text: string, kind: "answer" | "clarify") => {
    chat = [...chat, { role: "brimwatch", text, kind }];
  };
  const takeNumber = () => {
    requestNumber += 1;
    const mine = requestNumber;
    return () => disposed || mine !== requestNumber;
  };
  const readFocus = async () => {
    try {
      lastFocus = await activityApi.fetchFocusedDraft();
    } catch {
      // The last known focus stands in.
    }
    return lastFocus;
  };
  const history = (): HistoryTurn[] =>
    chat.slice(0, -1).map((turn) => ({
      role: turn.role === "brimwatch" ? "assistant" : "user",
      content: turn.text,
    }));

  const onInvoke = () => {
    lastPrompt = "";
    chat = [];
    console.log("[Brimwatch] hotkey invoke");
    const start = performance.now();
    activityApi.fetchFocusedDraft().then(
      (focus) => {
        lastFocus = focus;
        const selected = focus.hasSelection ? (focus.selectedText?.length ?? 0) : 0;
        console.log(
          `[Brimwatch] compose snapshot field=${focus.fieldText?.length ?? 0}chars sel=${selected}chars`,
        );
      },
      () => undefined,
    );
    const idle = { generating: false, generateAction: null, draft: null, draftError: null };
    push({ ctx: lastContext, ...idle });
    fuseCurrentContext().then(
      (context) => {
        if (disposed) return;
        lastContext = context;
        console.log(`[Brimwatch] hotkey fused ${since(start)}ms`);
        push({ ctx: context, ...idle });
      },
      () => undefined,
    );
  };

  const onHint = async (payload: unknown) => {
    const request = typeof payload === "string" ? payload.trim() : "";
    if (request === "") return;
    const start = performance.now();
    lastPrompt = request;
    chat = [...chat, { role: "user", text: request }];
    const stale = takeNumber();
    console.log("[Brimwatch] enter start");
    const settled = { generating: false, generateAction: "continue" };
    push({
      ctx: lastContext,
      generating: true,
      generateAction: "continue",
      draft: null,
      draftError: null,
    });
    try {
      const context = await fuseCurrentContext(request);
      lastContext = context;
      if (stale()) return;
      console.log(`[Brimwatch] enter fused ${since(start)}ms`);
      const { onScreen } = context;
      const bar = (draft: string | null, draftError: string | null) =>
        push({ ctx: context, ...settled, draft, draftError });

      const focus = await readFocus();
      const caretOnly = isTerminalApp(onScreen.app);
      const inField = focus.hasFocusedField || nonBlank(focus.fieldText) || focus.hasSelection;
      const screenThread = (onScreen.thread ?? onScreen.snippet ?? "").trim();
      const routeThread =
        screenThread === ""
          ? null
          : lastChars(redactForPrompt(screenThread, { emails: false }), ROUTE_THREAD_MAX);
      const fieldText = caretOnly ? null : focus.fieldText;
      const decision = await routeIntent({
        hint: request,
        app: onScreen.app,
        windowTitle: onScreen.windowTitle,
        thread: routeThread,
        hasFocusedField: inField,
        fieldText,
      });
      if (stale()) return;
      console.log(
        `[Brimwatch] route intent=${decision.intent} sub=${decision.subintent ?? "-"} conf=${decision.confidence} app=${decision.appName ?? "-"} src=${decision.source}`,
      );

      if (decision.intent === "open") {
        const name = (decision.appName ?? "").trim() || request;
        const opened = await openApplication(name);
        if (stale()) return;
        if (opened) {
          void dismissHud();
          return;
        }
        const text = `I couldn't find an app called "${name}".`;
        say(text, "answer");
        bar(text, null);
        return;
      }

      if (decision.intent === "ask" && decision.subintent === "recall") {
        const question = (decision.memoryQuery ?? "").trim() || request;
        const recalled = await answerFromMemory(question);
        if (stale()) return;
        if (recalled.text !== "") {
          say(recalled.text, "answer");
          bar(recalled.text, null);
          return;
        }
      }

      const selectedText = caretOnly || !focus.hasSelection ? null : focus.selectedText;
      const options: DraftOptions = {
        fieldText,
        selectedText,
        hasFocusedField: inField,
        app: onScreen.app,
      };
      const mode = decision.intent === "ask" ? "answer" : "write";
      const task = mode === "answer" ? "answer" : chooseTask("continue", options, request);
      console.log(
        `[Brimwatch] enter intent=${mode} task=${task} field=${inField} caretOnly=${caretOnly} app=${onScreen.app ?? "-"} ${fieldText?.length ?? 0}chars sel=${selectedText?.length ?? 0}`,
      );
      const result = await generateDraft(context, "continue", request, {
        ...options,
        task,
        history: history(),
      });
      if (stale()) return;
      console.log(
        `[Brimwatch] enter generated ${since(start)}ms chars=${result.text.length} intent=${mode} surface=${result.surface}`,
      );

      const toBar = mode === "answer" || result.surface === "hud";
      if (result.text === "") {
        bar(null, toBar ? COULD_NOT_ANSWER : COULD_NOT_EDIT);
        return;
      }
      if (toBar) {
        say(result.text, mode === "answer" ? "answer" : "clarify");
        bar(result.text, null);
        return;
      }

      let text = result.text;
      let replace = caretOnly ? "insert" : "all";
      if (!caretOnly && focus.hasSelection && nonBlank(focus.selectedText)) {
        const spliced = spliceSelection(focus.fieldText ?? "", focus.selectedText, result.text);
        if (spliced !== null) {
          text = spliced;
          console.log(`[Brimwatch] selection spliced into field ${spliced.length}chars`);
        } else {
          replace = "selection";
          console.log("[Brimwatch] selection splice missed; native range replace");
        }
      }
      const inserted = await activityApi.insertText(text, { dismissHud: true, replace });
      console.log(`[Brimwatch] enter insert ${inserted} total ${since(start)}ms`);
      if (inserted) return;
      await copyToClipboard(result.text);
      say(result.text, "answer");
      bar(result.text, COPIED_TO_CLIPBOARD);
    } catch (error) {
      if (stale()) return;
      console.log(`[Brimwatch] enter failed ${since(start)}ms`, error);
      push({
        ctx: lastContext,
        ...settled,
        draft: null,
        draftError: userFacingError(error, COULD_NOT_DO),
      });
    }
  };

  const onFieldPrompt = async () => {
    const stale = takeNumber();
    const start = performance.now();
    console.log("[Brimwatch] field-prompt start");
    void triggerTick();
    try {
      const focus = await readFocus();
      const selection = focus.hasSelection ? (focus.selectedText ?? "").trim() : "";
      const field = usableFieldText(focus.fieldText);
      const prompt = selection || field;
      const context = await fuseCurrentContext(prompt || undefined);
      lastContext = context;
      if (stale()) return;
      const { app } = context.onScreen;
      if (isTerminalApp(app)) {
        console.log("[Brimwatch] field-prompt skipped terminal");
        return;
      }
      const autoReply = prompt === "";
      const hint = autoReply
        ? undefined
        : `${prompt}\n\n${selection ? SELECTION_REWRITE : FIELD_REWRITE}`;
      const requestClass = autoReply ? "write" : classifyRequest(prompt, true);
      console.log(
        `[Brimwatch] field-prompt intent=${requestClass} autoReply=${autoReply} app=${app ?? "-"} prompt=${prompt.length}chars sel=${selection ? "yes" : "no"} hasField=${focus.hasFocusedField}`,
      );
      const result = await generateDraft(context, "continue", hint, {
        fieldText: field || null,
        selectedText: selection || null,
        hasFocusedField: true,
        app,
        task: autoReply ? "reply" : requestClass === "answer" ? "answer" : "edit",
      });
      if (stale()) return;
      if (result.text === "") {
        console.log(`[Brimwatch] field-prompt empty draft ${since(start)}ms`);
        return;
      }
      // A question back, a refusal or the no-context question is for the bar, not the field.
      if (result.surface === "hud") {
        console.log(`[Brimwatch] field-prompt bar-only result dropped ${result.text.length}chars`);
        return;
      }
      lastPrompt = prompt;
      let text = result.text;
      let replace = autoReply ? "insert" : selection ? "selection" : "all";
      if (selection && field) {
        const spliced = spliceSelection(field, selection, result.text);
        if (spliced !== null) {
          text = spliced;
          replace = "all";
        }
      }
      const inserted = await activityApi.insertText(text, { dismissHud: false, replace });
      console.log(`[Brimwatch] field-prompt insert ${inserted} ${since(start)}ms`);
    } catch (error) {
      if (stale()) return;
      console.log(`[Brimwatch] field-prompt failed ${since(start)}ms`, error);
    }
  };

  const runGenerate = async (action: string, context: FusedContext) => {
    const stale = takeNumber();
    push({ ctx: context, generating: true, generateAction: action, draft: null, draftError: null });
    try {
      const result = await generateDraft(context, action, lastPrompt || undefined);
      if (stale()) return;
      if (result.text !== "") say(result.text, "answer");
      push({
        ctx: context,
        generating: false,
        generateAction: action,
        draft: result.surface === "hud" ? result.text : null,
        draftError: result.text === "" ? COULD_NOT_DRAFT : null,
      });
    } catch (error) {
      if (stale()) return;
      push({
        ctx: context,
        generating: false,
        generateAction: action,
        draft: null,
        draftError: userFacingError(error, COULD_NOT_DRAFT),
      });
    }
  };

  const onGenerate = (payload: unknown) => {
    const action = typeof payload === "string" ? payload : "";
    if (action !== "" && lastContext) {
      void runGenerate(action, lastContext);
      return;
    }
    fuseCurrentContext(lastPrompt || undefined).then(
      (context) => {
        lastContext = context;
        void runGenerate(action || "reply", context);
      },
      () => undefined,
    );
  };

  const stops: Array<() => void> = [];
  const handlers: Array<[string, (payload: unknown) => unknown]> = [
    [INVOKE_EVENT, onInvoke],
    [HINT_EVENT, onHint],
    [FIELD_PROMPT_EVENT, onFieldPrompt],
    [GENERATE_EVENT, onGenerate],
  ];
  for (const [event, handler] of handlers) {
    listen(event, ({ payload }) => void handler(payload)).then(
      (stop) => (disposed ? stop() : stops.push(stop)),
      (error: unknown) => console.warn(`[Brimwatch] listening to ${event} failed:`, error),
    );
  }
  return () => {
    disposed = true;
    for (const stop of stops.splice(0)) stop();
  };
}
