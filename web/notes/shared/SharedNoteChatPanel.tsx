// The shared note page's side panel, "Ask about this note": the conversation of
// `useSharedNoteChat`, its messages and an input that grows with its text. Its content exists
// only while it is open.
import { ArrowUp, MessageCircle, X } from "lucide-react";
import { useEffect, useRef } from "react";
import { useTranslation } from "react-i18next";
import { joinClassNames } from "../../platform/ui/classes";
import { IconButton } from "../../platform/ui/IconButton";
import { MarkdownContent } from "../chat/markdown";
import { TypingMark } from "../chat/NoteChatPanel";
import type { SharedNoteChat } from "./use-shared-note-chat";

const PANEL_WIDTH = 400;
const INPUT_MIN = 24;
const INPUT_MAX = 96;

function fitInput(element: HTMLTextAreaElement | null) {
  if (!element) return;
  element.style.height = "auto";
  element.style.height = `${Math.min(INPUT_MAX, Math.max(INPUT_MIN, element.scrollHeight))}px`;
}

export function ChatToggle({ chat }: { chat: SharedNoteChat }) {
  const { t } = useTranslation();
  return (
    <button
      type="button"
      aria-pressed={chat.open}
      className={joinClassNames(
        "flex shrink-0 items-center gap-1.5 rounded-full px-3 py-1.5 text-sm",
        chat.open
          ? "bg-foreground text-background"
          : "border border-border hover:bg-background-secondary",
      )}
      onClick={chat.toggle}
    >
      <MessageCircle size={16} aria-hidden="true" />
      <span className="max-[520px]:sr-only">{t("Ask about this note")}</span>
    </button>
  );
}

function Conversation({ chat }: { chat: SharedNoteChat }) {
  const { t } = useTranslation();
  const input = useRef<HTMLTextAreaElement>(null);
  const end = useRef<HTMLDivElement>(null);
  const { messages, sending } = chat;

  useEffect(() => input.current?.focus(), []);
  useEffect(() => {
    end.current?.scrollIntoView?.({ behavior: "smooth", block: "end" });
  }, [messages]);
  useEffect(() => fitInput(input.current), [chat.input]);
  // The panel widens as it opens: the text's height follows the input's width.
  useEffect(() => {
    const element = input.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    let width = element.clientWidth;
    const observer = new ResizeObserver(() => {
      if (element.clientWidth === width) return;
      width = element.clientWidth;
      fitInput(element);
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  const last = messages.at(-1);
  const canSend = chat.input.trim() !== "" && !sending;
  return (
    <>
      <div className="min-h-0 flex-1 overflow-y-auto px-4 py-4">
        {messages.length === 0 ? (
          <div className="flex flex-col items-center gap-2 py-10 text-center">
            <img src="/logo.png" alt={t("Velka")} className="size-12" />
            <p className="font-semibold">{t("Ask anything about this note")}</p>
            <p className="text-sm text-foreground-secondary">
              {t("Velka will use this note as context")}
            </p>
          </div>
        ) : (
          <div className="flex flex-col gap-3">
            {messages.map((message) =>
              message.role === "user" ? (
                <p
                  key={message.id}
                  data-role="user"
                  className="max-w-[85%] self-end rounded-2xl rounded-br-[6px] bg-foreground px-3 py-2 text-sm whitespace-pre-wrap text-background"
                >
                  {message.content}
                </p>
              ) : (
                <div key={message.id} data-role="assistant" className="flex items-start gap-2">
                  <img src="/logo.png" alt="" className="mt-1 size-6 shrink-0 rounded-md" />
                  <div className="max-w-[85%] min-w-0 rounded-2xl rounded-bl-[6px] bg-background-secondary px-3 py-2">
                    <MarkdownContent content={message.content} />
                  </div>
                </div>
              ),
            )}
            {sending && last?.role === "user" && <TypingMark />}
          </div>
        )}
        <div ref={end} />
      </div>
      <form
        className="flex items-end gap-2 border-t border-border px-3 py-3"
        onSubmit={(event) => {
          event.preventDefault();
          chat.send();
        }}
      >
        <textarea
          ref={input}
          rows={1}
          aria-label={t("Ask something...")}
          placeholder={t("Ask something...")}
          className="min-w-0 flex-1 resize-none bg-transparent px-1 text-sm leading-normal outline-none"
          style={{ height: INPUT_MIN, maxHeight: INPUT_MAX }}
          value={chat.input}
          onChange={(event) => chat.setInput(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter" && !event.shiftKey) {
              event.preventDefault();
              chat.send();
            }
          }}
        />
        <button
          type="submit"
          aria-label={t("Send")}
          disabled={!canSend}
          className={joinClassNames(
            "flex size-8 shrink-0 items-center justify-center rounded-full disabled:opacity-45",
            chat.input.trim() ? "bg-foreground text-background" : "bg-background-secondary",
          )}
        >
          <ArrowUp size={16} aria-hidden="true" />
        </button>
      </form>
    </>
  );
}

export function SharedNoteChatPanel({ chat }: { chat: SharedNoteChat }) {
  const { t } = useTranslation();
  return (
    <aside
      aria-label={t("Ask about this note")}
      data-testid="shared-note-chat"
      className="absolute inset-y-0 right-0 z-10 flex max-w-full flex-col overflow-hidden border-l border-border bg-background transition-[width] duration-300 min-[900px]:static"
      style={{ width: chat.open ? PANEL_WIDTH : 0, borderLeftWidth: chat.open ? 1 : 0 }}
    >
      {chat.open && (
        <div className="flex h-full flex-col" style={{ width: PANEL_WIDTH, maxWidth: "100%" }}>
          <header className="flex items-center gap-2 border-b border-border px-4 py-3">
            <MessageCircle size={18} aria-hidden="true" />
            <h2 className="flex-1 font-semibold">{t("Ask about this note")}</h2>
            <IconButton label={t("Close")} icon={X} size={18} onClick={chat.close} />
          </header>
          <Conversation chat={chat} />
        </div>
      )}
    </aside>
  );
}
