// The drawer in which the conversation about a note goes on: model picker, first-question
// suggestions, the messages with a copy button under each answer (a failed one: its failure and
// Retry), and the composer.
import { Check, Copy, MessageCircle, SquarePen, X } from "lucide-react";
import { useEffect, useEffectEvent, useState } from "react";
import { useTranslation } from "react-i18next";
import { joinClassNames } from "../../platform/ui/classes";
import { useLayer } from "../../platform/ui/use-layer";
import { ChatComposer } from "./ChatComposer";
import { ChatFailure } from "./ChatFailure";
import { MarkdownContent } from "./markdown";
import { ModelPicker } from "./ModelPicker";
import { StreamingMarkdown } from "./typewriter";
import { NOTE_CHAT_SUGGESTIONS, type NoteChat, type NoteChatMessage } from "./use-note-chat";

const SLIDE_MS = 250;
const EASING = "cubic-bezier(0.33, 1, 0.68, 1)";

/** On screen from `open` on, visible two frames later; invisible at once on close, off screen
 *  250 ms later. */
function useDrawerPresence(open: boolean) {
  const [lingering, setLingering] = useState(open);
  const [visible, setVisible] = useState(false);
  if (open && !lingering) setLingering(true);
  if (!open && visible) setVisible(false);
  useEffect(() => {
    if (!open) {
      const timer = setTimeout(() => setLingering(false), SLIDE_MS);
      return () => clearTimeout(timer);
    }
    let frame = requestAnimationFrame(() => {
      frame = requestAnimationFrame(() => setVisible(true));
    });
    return () => cancelAnimationFrame(frame);
  }, [open]);
  return { mounted: open || lingering, visible };
}

function Answer({ ask, message }: { ask: NoteChat; message: NoteChatMessage }) {
  const { t } = useTranslation();
  const streaming = message.status === "streaming";
  const failed = message.status === "error";
  const blank = message.content.trim() === "";
  if (streaming && blank) return null;
  const copied = ask.copiedId === message.id;
  return (
    <div className="flex items-start gap-2" data-role="assistant" data-status={message.status}>
      <img src="/logo.png" alt="" className="mt-1 size-6 shrink-0 rounded-md" />
      <div className="min-w-0 max-w-[85%]">
        {!blank && (
          <div className="rounded-2xl bg-background-secondary px-3 py-2">
            {streaming ? (
              <StreamingMarkdown content={message.content} isStreaming />
            ) : (
              <MarkdownContent content={message.content} />
            )}
          </div>
        )}
        {failed && (
          <ChatFailure
            text={t("Couldn't generate a response.")}
            retryLabel={t("Retry")}
            busy={ask.sending}
            onRetry={() => void ask.retry(message.id)}
          />
        )}
        {!streaming && !failed && !blank && (
          <button
            type="button"
            className="mt-1 inline-flex items-center gap-1 text-xs text-foreground-secondary hover:text-foreground"
            onClick={() => void ask.copyMessage(message.id, message.content)}
          >
            {copied ? (
              <Check size={12} aria-hidden="true" />
            ) : (
              <Copy size={12} aria-hidden="true" />
            )}
            {copied ? t("Copied") : t("Copy")}
          </button>
        )}
      </div>
    </div>
  );
}

export function TypingMark() {
  return (
    <div className="flex items-center gap-2" data-testid="typing-mark">
      <img src="/logo.png" alt="" className="size-6 rounded-md" />
      <span className="flex gap-1">
        {[0, 150, 300].map((delay) => (
          <span
            key={delay}
            className="size-1.5 animate-bounce rounded-full bg-foreground-tertiary"
            style={{ animationDelay: `${delay}ms` }}
          />
        ))}
      </span>
    </div>
  );
}

export function NoteChatPanel({
  open,
  onClose,
  ask,
  onOpen,
}: {
  open: boolean;
  onClose: () => void;
  ask: NoteChat;
  onOpen: () => void;
}) {
  const { t } = useTranslation();
  const { mounted, visible } = useDrawerPresence(open);
  const {
    messages,
    sending,
    loadingHistory,
    selectedModelId,
    setSelectedModelId,
    startNew,
    endRef,
  } = ask;
  const layer = useLayer({ open, onEscape: onClose });
  const focusInput = useEffectEvent(() => {
    ask.focusInput();
  });

  useEffect(() => {
    if (!visible) return;
    const frame = requestAnimationFrame(() => focusInput());
    return () => cancelAnimationFrame(frame);
  }, [visible]);

  if (!mounted) return null;
  const last = messages.at(-1);
  return (
    <div className="fixed inset-0 z-[90]" onClick={onClose}>
      <div
        aria-hidden="true"
        className="absolute inset-0 bg-black/20 transition-opacity duration-[250ms]"
        style={{ opacity: visible ? 1 : 0 }}
      />
      <div
        ref={layer}
        role="dialog"
        aria-modal="true"
        aria-label={t("Ask about this note")}
        tabIndex={-1}
        className="absolute outline-none top-0 right-0 flex h-full w-full max-w-[28rem] flex-col bg-background shadow-xl"
        style={{
          transform: visible ? "translateX(0)" : "translateX(100%)",
          transition: `transform ${SLIDE_MS}ms ${EASING}`,
        }}
        onClick={(event) => event.stopPropagation()}
      >
        <header className="flex items-center gap-2 border-b border-border px-4 py-3">
          <MessageCircle size={18} aria-hidden="true" />
          <h2 className="flex-1 font-semibold">{t("Ask about this note")}</h2>
          <button
            type="button"
            title={t("New conversation")}
            aria-label={t("New conversation")}
            disabled={sending || messages.length === 0}
            className="rounded-lg p-1 hover:bg-background-secondary disabled:opacity-45"
            onClick={startNew}
          >
            <SquarePen size={16} aria-hidden="true" />
          </button>
          <button
            type="button"
            aria-label={t("Close")}
            className="rounded-lg p-1 hover:bg-background-secondary"
            onClick={onClose}
          >
            <X size={18} aria-hidden="true" />
          </button>
        </header>
        <div className="min-h-0 flex-1 overflow-y-auto px-4 py-4">
          {loadingHistory ? (
            <div className="flex justify-center py-8">
              <span className="size-5 animate-spin rounded-full border-2 border-border border-t-foreground" />
            </div>
          ) : messages.length === 0 ? (
            <div className="flex flex-col items-center gap-3 py-8 text-center">
              <img src="/logo.png" alt="" className="size-12" />
              <p className="font-semibold">{t("Ask anything about this note")}</p>
              <p className="text-sm text-foreground-secondary">
                {t("Velka will use this note as context")}
              </p>
              <div className="flex flex-col gap-2">
                {NOTE_CHAT_SUGGESTIONS.map((suggestion) => (
                  <button
                    key={suggestion}
                    type="button"
                    disabled={sending}
                    className="rounded-full border border-border px-3 py-1.5 text-sm hover:bg-background-secondary"
                    onClick={() => void ask.send(t(suggestion))}
                  >
                    {t(suggestion)}
                  </button>
                ))}
              </div>
            </div>
          ) : (
            <div className="flex flex-col gap-3">
              {messages.map((message) =>
                message.role === "user" ? (
                  <div
                    key={message.id}
                    data-role="user"
                    className="ml-auto max-w-[85%] rounded-2xl bg-foreground px-3 py-2 text-sm whitespace-pre-wrap text-background"
                  >
                    {message.content}
                  </div>
                ) : (
                  <Answer key={message.id} ask={ask} message={message} />
                ),
              )}
              {sending && last?.role !== "assistant" && <TypingMark />}
            </div>
          )}
          <div ref={endRef} />
        </div>
        <footer className={joinClassNames("flex flex-col gap-2 border-t border-border px-4 py-3")}>
          <ModelPicker
            compact
            className="self-end"
            value={selectedModelId}
            onChange={setSelectedModelId}
            disabled={sending}
          />
          <ChatComposer
            ask={ask}
            placeholder={t("Ask Velka about this note...")}
            disabled={loadingHistory || !visible}
            onSubmit={() => {
              onOpen();
              void ask.send();
            }}
          />
        </footer>
      </div>
    </div>
  );
}
