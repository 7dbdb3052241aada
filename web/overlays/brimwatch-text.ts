// The assistant bar's texts that follow from its state.
import type { HudChatTurn } from "../platform/windows/assistant-shared";

export const BAR_TITLE = "Brimwatch";

/** The on-screen context's app and window title, joined; null when it names neither. */
export function headerFromContext(onScreen: { app?: unknown; windowTitle?: unknown } | undefined) {
  const named = [onScreen?.app, onScreen?.windowTitle].filter(
    (part): part is string => typeof part === "string" && part !== "",
  );
  return named.length > 0 ? named.join(" — ") : null;
}

export interface FooterState {
  /** The live dictation text while it is shown, else null. */
  liveText: string | null;
  generating: boolean;
  error: string | null;
  chat: readonly HudChatTurn[];
}

/** The footer's hint, or the error (shown in red). */
export function footerLine({ liveText, generating, error, chat }: FooterState): {
  text: string;
  isError: boolean;
} {
  const hint = (text: string) => ({ text, isError: false });
  if (liveText !== null) {
    return hint(liveText.trim() ? "release Fn to keep writing" : "hold Fn and speak");
  }
  if (generating) return hint("brimwatch is thinking…");
  if (error) return { text: error, isError: true };
  if (chat.at(-1)?.kind === "clarify") return hint("need a bit more before writing");
  if (chat.length > 0) return hint("keep asking, or tell it what to write");
  return hint("ask a question, or tell it what to write");
}
