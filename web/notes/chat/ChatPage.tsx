// The page at "/chat": questions about chosen notes, a label or the whole memory, answered by the
// hosted chat function and streamed onto the screen; conversations reopen from the history.
import { Check, Copy, FileText, MessageCircle, PanelLeft, RefreshCw } from "lucide-react";
import { useTranslation } from "react-i18next";
import { useTheme } from "../../platform/providers/ThemeProvider";
import { joinClassNames } from "../../platform/ui/classes";
import { Logo } from "../../platform/ui/Logo";
import { LogoSpinner } from "../../platform/ui/LogoSpinner";
import { isStreamingMessage, showsThinking } from "./chat-messages";
import type { ChatMessageRow } from "./chat-records";
import { ChatFailure } from "./ChatFailure";
import { ChatHistoryDrawer } from "./ChatHistoryDrawer";
import { ChatComposerBlock } from "./ChatPageComposer";
import { ChatStartView } from "./ChatStartView";
import { StreamingMarkdown } from "./typewriter";
import { useChatPage, type ChatPageState } from "./use-chat-page";

function CopyButtons({ page, message }: { page: ChatPageState; message: ChatMessageRow }) {
  const { t } = useTranslation();
  const content = message.content ?? "";
  const button = (kind: "raw" | "rich", label: string, tooltip: string, icon: typeof Copy) => {
    const copied = page.copiedMark === `${message.id}:${kind}`;
    const Icon = copied ? Check : icon;
    return (
      <button
        type="button"
        title={tooltip}
        className="inline-flex items-center gap-1 rounded px-1.5 py-0.5 text-xs text-foreground-secondary hover:bg-background-secondary hover:text-foreground"
        onClick={() => void page.copyAnswer(message.id, content, kind)}
      >
        <Icon size={12} aria-hidden="true" />
        {copied ? t("Copied") : label}
      </button>
    );
  };
  return (
    <div className="mt-1 flex gap-1">
      {button("raw", t("Copy"), "Copy raw markdown", Copy)}
      {button(
        "rich",
        t("Copy formatted"),
        "Copy with formatting (paste into Docs, Word, Notes, etc.)",
        FileText,
      )}
    </div>
  );
}

function Message({
  page,
  message,
  index,
}: {
  page: ChatPageState;
  message: ChatMessageRow;
  index: number;
}) {
  const { colorScheme } = useTheme();
  const style = { animationDelay: `${Math.min(300, index * 50)}ms` };
  if (message.role === "user") {
    const failed = message.status === "error";
    return (
      <div
        className="animate-fade-in ml-auto max-w-[80%]"
        style={style}
        data-role="user"
        data-status={message.status}
      >
        <div
          className={joinClassNames(
            "rounded-2xl px-3 py-2 text-sm whitespace-pre-wrap",
            failed ? "border border-border bg-background" : "bg-foreground text-background",
          )}
        >
          {message.content}
          {failed && (
            <ChatFailure
              text="Couldn't send."
              retryLabel="Retry"
              busy={page.busy}
              onRetry={() => page.retryQuestion(message)}
            />
          )}
        </div>
      </div>
    );
  }
  const streaming = isStreamingMessage(message, page.activeAnswer);
  const blank = (message.content ?? "").trim() === "";
  if (streaming && blank) return null;
  return (
    <div
      className="animate-fade-in flex max-w-[80%] items-start gap-2"
      style={style}
      data-role="assistant"
      data-status={message.status}
    >
      <span className="flex size-8 shrink-0 items-center justify-center rounded-lg bg-background-secondary">
        <Logo
          lockup="mark"
          scheme="secondary"
          variant={colorScheme === "dark" ? "dark" : "light"}
          height={21}
          alt=""
        />
      </span>
      <div className="min-w-0">
        <div className="rounded-2xl bg-background-secondary px-3 py-2">
          <StreamingMarkdown content={message.content} isStreaming={streaming} />
        </div>
        {message.status === "error" && (
          <ChatFailure
            text="Couldn't generate a response."
            retryLabel="Retry"
            busy={page.busy}
            onRetry={() => page.retryAnswer(message)}
          />
        )}
        {!streaming && message.status !== "error" && !blank && (
          <CopyButtons page={page} message={message} />
        )}
      </div>
    </div>
  );
}

function Conversation({ page }: { page: ChatPageState }) {
  const { t } = useTranslation();
  const { setEndMarker } = page;
  const entry = page.selectedEntry;
  const thinking = showsThinking(page.messages, page.activeAnswer, page.busy);
  return (
    <div className="flex h-full flex-col">
      <header className="flex items-center gap-2 border-b border-border px-3 py-2">
        <button
          type="button"
          title={t("Chat history")}
          aria-label={t("Chat history")}
          className="rounded-lg p-1.5 hover:bg-background-secondary"
          onClick={() => page.setDrawerOpen(true)}
        >
          <PanelLeft size={18} aria-hidden="true" />
        </button>
        <div className="min-w-0 flex-1">
          <h1 className="truncate font-semibold" data-testid="chat-title">
            {entry?.title || t("New Chat")}
          </h1>
          {entry?.notes?.title && (
            <p className="truncate text-xs text-foreground-secondary">
              {t("About: {{title}}", { title: entry.notes.title })}
            </p>
          )}
        </div>
        {page.selectedChat && (
          <button
            type="button"
            title={t("Refresh messages")}
            aria-label={t("Refresh messages")}
            disabled={page.refreshing}
            className="rounded-lg p-1.5 hover:bg-background-secondary disabled:opacity-45"
            onClick={() => void page.refresh()}
          >
            <RefreshCw
              size={16}
              aria-hidden="true"
              className={page.refreshing ? "animate-spin" : undefined}
            />
          </button>
        )}
      </header>
      <div className="min-h-0 flex-1 overflow-y-auto px-4 py-4" data-testid="chat-messages">
        {page.messagesLoading ? (
          <div className="flex justify-center py-10">
            <LogoSpinner size={25} />
          </div>
        ) : page.messages.length === 0 && !page.busy ? (
          <div className="flex flex-col items-center gap-2 py-10 text-center">
            <MessageCircle size={24} aria-hidden="true" />
            <h2 className="font-semibold">{t("Ask Velka anything")}</h2>
            <p className="text-sm text-foreground-secondary">
              {t("Ask questions about your notes and get AI-powered answers")}
            </p>
          </div>
        ) : (
          <div className="mx-auto flex max-w-[48rem] flex-col gap-4">
            {page.messages.map((message, index) => (
              <Message key={message.id} page={page} message={message} index={index} />
            ))}
            {thinking && <LogoSpinner size={25} />}
          </div>
        )}
        <div ref={setEndMarker} />
      </div>
      <div className="border-t border-border px-4 py-3">
        <div className="mx-auto max-w-[48rem]">
          <ChatComposerBlock page={page} placeholder={t("Ask Velka...")} />
        </div>
      </div>
    </div>
  );
}

export function ChatPage() {
  const page = useChatPage();
  if (page.chatsLoading) {
    return (
      <div className="flex h-full items-center justify-center" data-page="ChatPage">
        <LogoSpinner size={25} />
      </div>
    );
  }
  const conversation = !!page.selectedChat || page.messages.length > 0 || page.busy;
  return (
    <div className="relative h-full overflow-hidden" data-page="ChatPage">
      <ChatHistoryDrawer page={page} />
      <div className="h-full overflow-y-auto">
        {conversation ? <Conversation page={page} /> : <ChatStartView page={page} />}
      </div>
    </div>
  );
}
