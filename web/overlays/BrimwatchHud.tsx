// The assistant bar: a one-line ask bar that grows into a short chat. The assistant's controller
// in the main window answers the requests and publishes its state; the bar shows it.
import { ArrowUp, LoaderCircle } from "lucide-react";
import {
  useCallback,
  useEffect,
  useEffectEvent,
  useRef,
  useState,
  type KeyboardEvent,
} from "react";
import { DRAG_REGION_ATTRIBUTE, emit } from "../platform/native";
import { joinClassNames } from "../platform/ui/classes";
import { useLayer } from "../platform/ui/use-layer";
import {
  DICTATION_EVENT,
  dismissHud,
  focusHud,
  FUSED_EVENT,
  HINT_EVENT,
  INVOKE_EVENT,
  LLM_PROMPT_EVENT,
  mergeDictationText,
  setHudHeight,
  triggerTick,
  type DictationEventPayload,
  type HudChatTurn,
  type HudState,
  type LlmPromptPayload,
} from "../platform/windows/assistant-shared";
import { BAR_TITLE, footerLine, headerFromContext } from "./brimwatch-text";
import { useBridgeEvent } from "../platform/native/use-bridge-event";
import "./brimwatch.css";

export const BAR_HEIGHT = 84;
export const BAR_HEIGHT_WITH_CHAT = 360;
/** Focus is asked for at once and again after these delays, while the window settles. */
const FOCUS_RETRIES_MS = [30, 120, 280];
const FOCUS_AFTER_SHOWING_MS = 40;
const POINTER_RELEASE_MS = 400;
const JUST_DICTATED_MS = 600;
const DISMISS_AFTER_BLUR_MS = 650;
/** Focus lost this soon after a desktop switch is the switch's doing, not the user's. */
const SPACE_SWITCH_GRACE_MS = 1200;

const dragRegion = { [DRAG_REGION_ATTRIBUTE]: "" };

/** What the bar reads of the controller's state; every field may be missing. */
type FusedState = Partial<Omit<HudState, "ctx">> & {
  ctx?: { onScreen?: { app?: unknown; windowTitle?: unknown } } | null;
};

export default function BrimwatchHud() {
  const [input, setInput] = useState("");
  const [generating, setGenerating] = useState(false);
  const [chat, setChat] = useState<HudChatTurn[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [header, setHeader] = useState(BAR_TITLE);
  const [liveText, setLiveText] = useState<string | null>(null);

  const inputRef = useRef<HTMLInputElement>(null);
  const chatEndRef = useRef<HTMLDivElement>(null);
  const focusTimers = useRef(new Set<ReturnType<typeof setTimeout>>());
  // Flags read by event handlers that may run before the next render.
  const dictating = useRef(false);
  const pointerPressed = useRef(false);
  const pointerReleaseTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const justDictated = useRef(false);
  const justDictatedTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const hadFocus = useRef(false);
  const lastSpaceSwitch = useRef(Number.NEGATIVE_INFINITY);
  const pendingDismissal = useRef<ReturnType<typeof setTimeout>>(undefined);
  const wasGenerating = useRef(false);

  const chatEmpty = chat.length === 0;

  const focusInput = useCallback((toEnd: boolean) => {
    const field = inputRef.current;
    if (!field || field.disabled) return;
    field.focus({ preventScroll: true });
    if (toEnd) field.setSelectionRange(field.value.length, field.value.length);
  }, []);

  const requestFocus = useCallback(
    (toEnd = false) => {
      focusInput(toEnd);
      for (const delay of FOCUS_RETRIES_MS) {
        const timer = setTimeout(() => {
          focusTimers.current.delete(timer);
          focusInput(toEnd);
        }, delay);
        focusTimers.current.add(timer);
      }
    },
    [focusInput],
  );

  const cancelDismissal = () => {
    clearTimeout(pendingDismissal.current);
    pendingDismissal.current = undefined;
  };

  useEffect(() => {
    const timers = focusTimers.current;
    return () => {
      for (const timer of timers) clearTimeout(timer);
      clearTimeout(pointerReleaseTimer.current);
      clearTimeout(justDictatedTimer.current);
      clearTimeout(pendingDismissal.current);
    };
  }, []);

  useBridgeEvent<FusedState | null>(FUSED_EVENT, ({ payload }) => {
    if (!payload) return;
    setGenerating(Boolean(payload.generating));
    setError(payload.draftError || null);
    if (Array.isArray(payload.chat)) setChat(payload.chat);
    const named = headerFromContext(payload.ctx?.onScreen);
    if (named !== null) setHeader(named);
  });

  useBridgeEvent(INVOKE_EVENT, () => {
    dictating.current = false;
    setLiveText(null);
    setInput("");
    setGenerating(false);
    setChat([]);
    setError(null);
    setHeader(BAR_TITLE);
    void setHudHeight(BAR_HEIGHT);
    requestFocus();
  });

  useBridgeEvent<Partial<LlmPromptPayload> | null>(LLM_PROMPT_EVENT, ({ payload }) => {
    console.log("[Brimwatch] LLM task", payload?.task || "-");
    console.log(`[Brimwatch] LLM SYSTEM\n${payload?.system ?? ""}`);
    console.log(`[Brimwatch] LLM USER\n${payload?.user ?? ""}`);
  });

  useBridgeEvent<DictationEventPayload | null>(DICTATION_EVENT, ({ payload }) => {
    if (!payload || payload.target === "field") return;
    const text = payload.text ?? "";
    if (payload.phase === "start") {
      dictating.current = true;
      setLiveText("");
      setGenerating(false);
      setError(null);
      setHeader("Listening");
      return;
    }
    if (!dictating.current) return;
    switch (payload.phase) {
      case "partial":
        setLiveText(text);
        break;
      case "error":
        dictating.current = false;
        setHeader(BAR_TITLE);
        setError(text || "Dictation failed.");
        setLiveText(null);
        break;
      case "stop":
        setHeader(BAR_TITLE);
        setLiveText(null);
        break;
      case "done": {
        const dictated = text.trim();
        dictating.current = false;
        setLiveText(null);
        setHeader(BAR_TITLE);
        if (dictated === "") break;
        justDictated.current = true;
        clearTimeout(justDictatedTimer.current);
        justDictatedTimer.current = setTimeout(() => {
          justDictated.current = false;
        }, JUST_DICTATED_MS);
        setInput((current) => mergeDictationText(current, "done", dictated));
        focusInput(true);
        void focusHud().then(() => requestFocus(true));
        break;
      }
    }
  });

  useBridgeEvent("activity://space-changed", () => {
    lastSpaceSwitch.current = performance.now();
    cancelDismissal();
  });

  useEffect(() => {
    void setHudHeight(chatEmpty ? BAR_HEIGHT : BAR_HEIGHT_WITH_CHAT);
  }, [chatEmpty]);

  useEffect(() => {
    chatEndRef.current?.scrollIntoView?.({ block: "end" });
  }, [chat, generating]);

  const focusAfterAnswer = useEffectEvent(() => {
    if (wasGenerating.current && !generating && !chatEmpty) requestFocus();
    wasGenerating.current = generating;
  });
  useEffect(() => focusAfterAnswer(), [generating]);

  useEffect(() => {
    const timer = setTimeout(() => {
      if (!dictating.current) requestFocus();
    }, FOCUS_AFTER_SHOWING_MS);
    return () => clearTimeout(timer);
  }, [generating, chatEmpty, requestFocus]);

  const switchedDesktopLately = () =>
    performance.now() - lastSpaceSwitch.current < SPACE_SWITCH_GRACE_MS;

  const onWindowFocus = useEffectEvent(() => {
    if (dictating.current) return;
    hadFocus.current = true;
    cancelDismissal();
    requestFocus();
  });

  const onWindowBlur = useEffectEvent(() => {
    if (dictating.current) return;
    if (pointerPressed.current || generating || !chatEmpty || justDictated.current) return;
    if (!hadFocus.current || switchedDesktopLately()) return;
    cancelDismissal();
    pendingDismissal.current = setTimeout(() => {
      pendingDismissal.current = undefined;
      if (!document.hasFocus() && !switchedDesktopLately()) void dismissHud();
    }, DISMISS_AFTER_BLUR_MS);
  });

  // The bar is its window's only layer: Escape anywhere in it dismisses the bar.
  useLayer({ onEscape: () => void dismissHud(), trapFocus: false });

  const onPointerRelease = useEffectEvent(() => {
    if (!pointerPressed.current) return;
    clearTimeout(pointerReleaseTimer.current);
    pointerReleaseTimer.current = setTimeout(() => {
      pointerPressed.current = false;
    }, POINTER_RELEASE_MS);
  });

  useEffect(() => {
    const focus = () => onWindowFocus();
    const blur = () => onWindowBlur();
    const pointerup = () => onPointerRelease();
    window.addEventListener("focus", focus);
    window.addEventListener("blur", blur);
    window.addEventListener("pointerup", pointerup, true);
    return () => {
      window.removeEventListener("focus", focus);
      window.removeEventListener("blur", blur);
      window.removeEventListener("pointerup", pointerup, true);
    };
  }, []);

  const send = () => {
    const text = input.trim();
    if (text === "" || generating) return;
    void triggerTick();
    setInput("");
    setChat((turns) => {
      const last = turns.at(-1);
      return last?.role === "user" && last.text === text
        ? turns
        : [...turns, { role: "user", text }];
    });
    setGenerating(true);
    setError(null);
    emit(HINT_EVENT, text).catch((failure: unknown) =>
      console.warn("[Brimwatch] hint failed:", failure),
    );
    requestFocus();
  };

  const onInputKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== "Enter" || event.nativeEvent.isComposing) return;
    event.preventDefault();
    send();
  };

  const footer = footerLine({ liveText, generating, error, chat });
  return (
    <div className="brimwatch-page">
      <div
        className={joinClassNames("brimwatch-bar", !chatEmpty && "brimwatch-bar--chat")}
        onPointerDown={() => {
          pointerPressed.current = true;
          clearTimeout(pointerReleaseTimer.current);
        }}
      >
        <div className="brimwatch-header" {...dragRegion}>
          {header}
        </div>
        {!chatEmpty && (
          <div className="brimwatch-chat" data-testid="brimwatch-chat">
            {chat.map((turn, index) => (
              <div key={index} className={`brimwatch-turn brimwatch-turn-${turn.role}`}>
                {turn.text}
              </div>
            ))}
            {generating && <div className="brimwatch-turn brimwatch-waiting">…</div>}
            <div ref={chatEndRef} />
          </div>
        )}
        <div className="brimwatch-input-row">
          {liveText !== null ? (
            <div className="brimwatch-live">{liveText.trim() ? liveText : "Listening…"}</div>
          ) : (
            <input
              ref={inputRef}
              className="brimwatch-input"
              type="text"
              value={input}
              disabled={generating}
              placeholder={chatEmpty ? "Ask, or tell Brimwatch what to write…" : "Ask a follow-up…"}
              autoFocus
              onChange={(event) => setInput(event.target.value)}
              onKeyDown={onInputKeyDown}
            />
          )}
          <button
            type="button"
            className="brimwatch-send"
            aria-label="Send"
            disabled={generating || input.trim() === ""}
            onClick={send}
          >
            {generating ? (
              <LoaderCircle size={16} className="brimwatch-spin" aria-hidden="true" />
            ) : (
              <ArrowUp size={16} aria-hidden="true" />
            )}
          </button>
        </div>
        <div
          className={joinClassNames(
            "brimwatch-footer",
            footer.isError && "brimwatch-footer--error",
          )}
          {...dragRegion}
        >
          {footer.text}
        </div>
      </div>
    </div>
  );
}
