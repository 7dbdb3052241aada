// The note chat's input row: a text area that fits its height to the input, and a send button.
// Enter sends, Shift+Enter starts a new line.
import { ArrowUp, LoaderCircle } from "lucide-react";
import { useCallback, useLayoutEffect, useRef } from "react";
import { useTranslation } from "react-i18next";
import { joinClassNames } from "../../platform/ui/classes";
import type { NoteChat } from "./use-note-chat";

export function ChatComposer({
  ask,
  placeholder,
  disabled = false,
  onSubmit,
}: {
  ask: NoteChat;
  placeholder: string;
  disabled?: boolean;
  onSubmit: () => void;
}) {
  const { input, sending, inputRef, setInput, resizeInput } = ask;
  // Each composer fits its own element: the bar and the drawer show the one input.
  const element = useRef<HTMLTextAreaElement | null>(null);
  const setElement = useCallback(
    (textArea: HTMLTextAreaElement | null) => {
      element.current = textArea;
      inputRef(textArea);
    },
    [inputRef],
  );
  useLayoutEffect(() => resizeInput(element.current), [input, resizeInput]);
  const canSend = input.trim() !== "" && !sending && !disabled;
  const tall = input.includes("\n") || input.length > 60;
  return (
    <div
      className={joinClassNames(
        "flex gap-2 rounded-2xl border border-border bg-card px-3 py-2",
        tall ? "items-end" : "items-center",
      )}
      data-align={tall ? "bottom" : "center"}
    >
      <textarea
        ref={setElement}
        rows={1}
        value={input}
        placeholder={placeholder}
        disabled={sending || disabled}
        aria-label={placeholder}
        className="max-h-24 min-h-5 flex-1 resize-none bg-transparent text-sm leading-5 outline-none"
        onChange={(event) => setInput(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter" && !event.shiftKey && !event.nativeEvent.isComposing) {
            event.preventDefault();
            onSubmit();
          }
        }}
      />
      <SendButton enabled={canSend} busy={sending} onClick={onSubmit} />
    </div>
  );
}

/** The round send button of the chat composers: the foreground colour when it can send, a
 *  spinner while an answer is being sent. */
export function SendButton({
  enabled,
  busy = false,
  large = false,
  onClick,
}: {
  enabled: boolean;
  busy?: boolean;
  large?: boolean;
  onClick: () => void;
}) {
  const { t } = useTranslation();
  const iconSize = large ? 16 : 14;
  return (
    <button
      type="button"
      aria-label={t("Send")}
      disabled={!enabled}
      className={joinClassNames(
        "flex shrink-0 items-center justify-center rounded-full",
        large ? "size-8" : "size-7",
        enabled ? "bg-foreground text-background" : "bg-border text-foreground-tertiary",
      )}
      onClick={onClick}
    >
      {busy ? (
        <LoaderCircle size={iconSize} className="animate-spin" aria-hidden="true" />
      ) : (
        <ArrowUp size={iconSize} aria-hidden="true" />
      )}
    </button>
  );
}
