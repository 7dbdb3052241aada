// The chat page's history drawer: "New Chat", the user's chats most recently active first, read a
// page at a time as the list scrolls, and deleting a chat after a confirmation.
import { FileText, LoaderCircle, MessageCircle, Plus, Tag, Trash2 } from "lucide-react";
import { useEffect, useRef } from "react";
import { useTranslation } from "react-i18next";
import { joinClassNames } from "../../platform/ui/classes";
import { useLayer } from "../../platform/ui/use-layer";
import { ConfirmDialog } from "../../platform/ui/ConfirmDialog";
import { formatChatListDate } from "./chat-history";
import type { ChatEntry } from "./chat-records";
import type { ChatPageState } from "./use-chat-page";

const SLIDE = "duration-300 ease-in-out";

function ChatIcon({ chat }: { chat: ChatEntry }) {
  if (chat.status === "processing") {
    return <LoaderCircle size={14} className="animate-spin" aria-hidden="true" />;
  }
  if (chat.label_id) return <Tag size={14} aria-hidden="true" />;
  if (chat.note_id) return <FileText size={14} aria-hidden="true" />;
  return <MessageCircle size={14} aria-hidden="true" />;
}

/** Reads the next page while the end marker is in view; set up again whenever paging moves. */
function useEndMarker(page: ChatPageState) {
  const marker = useRef<HTMLDivElement>(null);
  const { moreChats, loadingMore, chatsReceived, loadMoreChats } = page;
  useEffect(() => {
    const element = marker.current;
    if (!element || !moreChats || typeof IntersectionObserver === "undefined") return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting) && !loadingMore) void loadMoreChats();
      },
      { threshold: 0.1 },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, [moreChats, loadingMore, chatsReceived, loadMoreChats]);
  return marker;
}

export function ChatHistoryDrawer({ page }: { page: ChatPageState }) {
  const { t } = useTranslation();
  const marker = useEndMarker(page);
  const open = page.drawerOpen;
  const layer = useLayer<HTMLElement>({ open, onEscape: () => page.setDrawerOpen(false) });
  return (
    <>
      <div
        aria-hidden="true"
        className={joinClassNames(
          "absolute inset-0 z-30 bg-black/20 transition-opacity",
          SLIDE,
          open ? "opacity-100" : "pointer-events-none opacity-0",
        )}
        onClick={() => page.setDrawerOpen(false)}
      />
      <aside
        ref={layer}
        aria-label={t("Chat history")}
        aria-hidden={!open}
        inert={!open}
        data-testid="chat-history"
        tabIndex={-1}
        className={joinClassNames(
          "absolute top-0 outline-none bottom-0 left-0 z-40 flex w-[280px] max-w-[85%] flex-col bg-background shadow-xl transition-transform",
          SLIDE,
          open ? "translate-x-0" : "-translate-x-full",
        )}
      >
        <div className="border-b border-border px-4 py-3">
          <div className="flex items-center justify-between">
            <h2 className="font-semibold">{t("Ask Velka")}</h2>
            <button
              type="button"
              title={t("New Chat")}
              aria-label={t("New Chat")}
              className="rounded-lg p-1 hover:bg-background-secondary"
              onClick={page.startNewChat}
            >
              <Plus size={16} aria-hidden="true" />
            </button>
          </div>
          <p className="text-xs text-foreground-secondary">{t("Chat with AI about your notes")}</p>
        </div>
        <div className="min-h-0 flex-1 overflow-y-auto p-2">
          {page.chats.length === 0 ? (
            <div className="flex flex-col items-center gap-1 py-10 text-center text-sm text-foreground-secondary">
              <MessageCircle size={20} aria-hidden="true" />
              <p className="font-medium text-foreground">{t("No chats yet")}</p>
              <p>{t("Start a new conversation")}</p>
            </div>
          ) : (
            <ul className="flex flex-col gap-0.5">
              {page.chats.map((chat) => (
                <li key={chat.id}>
                  <div
                    role="button"
                    tabIndex={0}
                    data-chat-id={chat.id}
                    className={joinClassNames(
                      "group flex cursor-pointer items-center gap-2 rounded-lg px-2 py-2 transition-colors duration-200 ease-[cubic-bezier(0.33,1,0.68,1)] hover:bg-background-secondary",
                      chat.id === page.selectedChat && "bg-background-secondary",
                    )}
                    onClick={() => page.openChat(chat.id)}
                    onKeyDown={(event) => {
                      if (event.key === "Enter") page.openChat(chat.id);
                    }}
                  >
                    <span className="flex size-8 shrink-0 items-center justify-center rounded-full bg-background-tertiary">
                      <ChatIcon chat={chat} />
                    </span>
                    <span className="min-w-0 flex-1">
                      <span className="block truncate text-sm">{chat.title || t("New Chat")}</span>
                      <span className="block truncate text-xs text-foreground-secondary">
                        {chat.note_id && chat.notes?.title
                          ? t("About: {{title}}", { title: chat.notes.title })
                          : formatChatListDate(chat.updated_at)}
                      </span>
                    </span>
                    <button
                      type="button"
                      aria-label={t("Delete Chat")}
                      className="rounded p-1 opacity-0 group-hover:opacity-100 hover:bg-background focus:opacity-100"
                      onClick={(event) => {
                        event.stopPropagation();
                        page.setChatToDelete(chat.id);
                      }}
                    >
                      <Trash2 size={14} aria-hidden="true" />
                    </button>
                  </div>
                </li>
              ))}
            </ul>
          )}
          {page.moreChats && <div ref={marker} className="h-2" data-testid="chats-end" />}
          {page.loadingMore && (
            <div className="flex justify-center py-2">
              <LoaderCircle size={14} className="animate-spin" aria-hidden="true" />
            </div>
          )}
        </div>
      </aside>
      <ConfirmDialog
        open={page.chatToDelete !== undefined}
        title={t("Delete Chat")}
        message={t(
          "Are you sure you want to delete this chat? All messages will be permanently removed.",
        )}
        confirmLabel={t("Delete")}
        variant="danger"
        onConfirm={() => void page.confirmDelete()}
        onCancel={() => page.setChatToDelete(undefined)}
      />
    </>
  );
}
