// The chat page's state: the chat list and its paging, the open conversation with its realtime
// channels, sending and streaming with retries, and the context of the next question.
import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { useSearchParams } from "react-router";
import { useAuth } from "../../platform/auth/AuthProvider";
import { useToast } from "../../platform/providers/ToastProvider";
import { serviceClient } from "../../platform/service/client";
import {
  CHAT_PAGE_SIZE,
  deleteChat as deleteStoredChat,
  pagingRetryDelayMs,
  readChatPage,
} from "./chat-history";
import { answerPlaceholder, pendingQuestion, reconcileInsertedMessage } from "./chat-messages";
import { loadChatContext, noteById } from "./chat-context";
import { openChatChannels } from "./chat-realtime";
import {
  checkedMessageRows,
  INITIAL_CONTEXT_DIALOG_VIEW,
  readDefaultChatModel,
  tempUserId,
  type ChatContextLabel,
  type ChatContextNote,
  type ChatEntry,
  type ChatMessageRow,
} from "./chat-records";
import { COPIED_MARK_MS, copyAnswerFormatted, copyAnswerRaw } from "./copy-answer";
import { useStartSuggestions } from "./start-suggestions";
import { streamChat } from "./stream-chat";

export const PICKER_FOLD_MS = 500;
const TITLE_LENGTH = 50;

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

async function readMessages(chatId: string): Promise<ChatMessageRow[] | undefined> {
  const { data, error } = await serviceClient
    .from("chat_messages")
    .select("*")
    .eq("chat_id", chatId)
    .order("created_at", { ascending: true });
  return error ? undefined : checkedMessageRows(data ?? [], chatId);
}

export function useChatPage() {
  const { t } = useTranslation();
  const toast = useToast();
  const { user } = useAuth();
  const userId = user?.id;
  const [searchParams, setSearchParams] = useSearchParams();

  const [chats, setChats] = useState<ChatEntry[]>([]);
  const [chatsLoading, setChatsLoading] = useState(true);
  const [chatsReceived, setChatsReceived] = useState(0);
  const [moreChats, setMoreChats] = useState(true);
  const [loadingMore, setLoadingMore] = useState(false);
  const [selectedChat, setSelectedChat] = useState<string>();
  const [messages, setMessages] = useState<ChatMessageRow[]>([]);
  const [messagesLoading, setMessagesLoading] = useState(false);
  const [input, setInput] = useState("");
  const [busy, setBusy] = useState(false);
  const [activeAnswer, setActiveAnswer] = useState<string>();
  const [chosenModel, setChosenModel] = useState<string>();
  const [contextNotes, setContextNotes] = useState<ChatContextNote[]>([]);
  const [contextLabel, setContextLabel] = useState<ChatContextLabel>();
  const [pickerCollapsed, setPickerCollapsed] = useState(true);
  const [contextDialogView, setContextDialogView] = useState(INITIAL_CONTEXT_DIALOG_VIEW);
  const [refreshing, setRefreshing] = useState(false);
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [chatToDelete, setChatToDelete] = useState<string>();
  const [copiedMark, setCopiedMark] = useState<string>();
  const startSuggestions = useStartSuggestions(userId);

  // Text typed while notes are chosen folds the picker; it stays folded when the input empties
  // again, as after a send.
  if (!pickerCollapsed && input !== "" && contextNotes.length > 0) setPickerCollapsed(true);

  const newChats = useRef(new Set<string>());
  const collapseTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const copiedTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const pagingTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const pagingFailures = useRef(0);
  const endElement = useRef<HTMLDivElement | null>(null);
  const setEndMarker = useCallback((element: HTMLDivElement | null) => {
    endElement.current = element;
  }, []);

  const scrollToEnd = useCallback((smooth: boolean) => {
    endElement.current?.scrollIntoView?.({ behavior: smooth ? "smooth" : "auto", block: "end" });
  }, []);

  // First page of chats.
  useEffect(() => {
    let current = true;
    void readChatPage(0).then((page) => {
      if (!current) return;
      if (page.ok) {
        setChats(page.rows);
        setMoreChats(page.rows.length === CHAT_PAGE_SIZE);
        setChatsReceived(page.rows.length);
      }
      setChatsLoading(false);
    });
    return () => {
      current = false;
    };
  }, []);

  useEffect(
    () => () => {
      clearTimeout(collapseTimer.current);
      clearTimeout(copiedTimer.current);
      clearTimeout(pagingTimer.current);
    },
    [],
  );

  const loadMoreChats = useCallback(async () => {
    if (loadingMore || !moreChats) return;
    setLoadingMore(true);
    const page = await readChatPage(chatsReceived);
    if (page.ok) {
      pagingFailures.current = 0;
      setChats((list) => [...list, ...page.rows]);
      setMoreChats(page.rows.length === CHAT_PAGE_SIZE);
      setChatsReceived((count) => count + page.rows.length);
      setLoadingMore(false);
      return;
    }
    // A failed page is read again after a pause, not at once while the marker stays in view.
    pagingFailures.current += 1;
    pagingTimer.current = setTimeout(
      () => setLoadingMore(false),
      pagingRetryDelayMs(pagingFailures.current),
    );
  }, [loadingMore, moreChats, chatsReceived]);

  // The default model.
  useEffect(() => {
    if (!userId) return;
    let current = true;
    void readDefaultChatModel(userId).then(
      (model) => {
        if (current && model) setChosenModel(model);
      },
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [userId]);

  // The "noteId" parameter: that note alone as the context of a new chat. Removing the parameter
  // does not drop the read it started; leaving the page does.
  const noteParam = searchParams.get("noteId");
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  useEffect(() => {
    if (noteParam === null) return;
    setSearchParams({}, { replace: true });
    void noteById(noteParam).then(
      (note) => {
        if (!mounted.current || !note) return;
        setContextNotes([{ id: note.id, title: note.title }]);
        setContextLabel(undefined);
        setSelectedChat(undefined);
        setMessages([]);
      },
      () => undefined,
    );
  }, [noteParam, setSearchParams]);

  // Opening a chat: its messages (unless the running request made it), its context, its channels.
  useEffect(() => {
    if (!selectedChat) return;
    let current = true;
    let closeChannels: (() => void) | undefined;
    const open = async () => {
      if (!newChats.current.has(selectedChat)) {
        setMessagesLoading(true);
        setActiveAnswer(undefined);
        const rows = await readMessages(selectedChat).catch(() => undefined);
        if (!current) return;
        setMessages(rows ?? []);
        setMessagesLoading(false);
        setTimeout(() => scrollToEnd(true), 100);
      }
      const context = await loadChatContext(selectedChat).catch(() => ({
        notes: [],
        label: undefined,
      }));
      if (!current) return;
      setContextNotes(context.notes);
      setContextLabel(context.label);
    };
    void open();
    void openChatChannels(selectedChat, {
      messageInserted: (row) => {
        setMessages((list) => reconcileInsertedMessage(list, row));
        if (row.role === "assistant") setActiveAnswer(row.id);
        setTimeout(() => scrollToEnd(true), 100);
      },
      chatUpdated: (row) => {
        setChats((list) =>
          list.map((chat) => (chat.id === row.id ? { ...chat, ...row, notes: chat.notes } : chat)),
        );
        if (row.status === "idle") setBusy(false);
      },
    }).then((close) => {
      if (current) closeChannels = close;
      else close();
    });
    return () => {
      current = false;
      closeChannels?.();
    };
  }, [selectedChat, scrollToEnd]);

  /** Streams the answer to a question already on the page under `questionId`. */
  const runAnswer = useCallback(
    async (question: string, questionId: string, chatId: string | undefined) => {
      let answerId: string | undefined;
      let text = "";
      const endTurn = () => {
        setActiveAnswer(undefined);
        setBusy(false);
        newChats.current.clear();
      };
      const setAnswer = (status: ChatMessageRow["status"]) =>
        setMessages((list) =>
          list.map((message) =>
            message.id === answerId ? { ...message, content: text, status } : message,
          ),
        );
      const fail = (error: unknown) => {
        console.error("[chat] stream error:", error);
        if (answerId) setAnswer("error");
        else {
          setMessages((list) =>
            list.map((message) =>
              message.id === questionId
                ? {
                    ...message,
                    status: "error",
                    metadata: { ...message.metadata, error: errorText(error) },
                  }
                : message,
            ),
          );
        }
        endTurn();
      };
      const outcome = await streamChat(
        {
          chatId,
          message: question,
          labelId: contextLabel?.id,
          noteIds: contextLabel ? undefined : contextNotes.map((note) => note.id),
          modelId: chosenModel,
        },
        {
          onMeta: (meta) => {
            answerId = meta.messageId;
            setActiveAnswer(meta.messageId);
            if (!chatId && meta.chatId) {
              newChats.current.add(meta.chatId);
              const now = new Date().toISOString();
              const entry: ChatEntry = {
                id: meta.chatId,
                user_id: userId ?? "",
                title: meta.title ?? question.slice(0, TITLE_LENGTH),
                note_id: null,
                note_ids: null,
                label_id: contextLabel?.id ?? null,
                status: "processing",
                model_id: meta.model?.id ?? null,
                created_at: now,
                updated_at: now,
                notes: null,
              };
              setChats((list) => [entry, ...list]);
              setSelectedChat(meta.chatId);
            } else if (meta.title) {
              setChats((list) =>
                list.map((chat) =>
                  chat.id === meta.chatId ? { ...chat, title: meta.title! } : chat,
                ),
              );
            }
            // The answer's row may have come by realtime before its meta event: never twice.
            setMessages((list) => {
              const updated = list.map((message) =>
                message.id === questionId ? { ...message, chat_id: meta.chatId } : message,
              );
              return updated.some((message) => message.id === meta.messageId)
                ? updated
                : [...updated, answerPlaceholder(meta.messageId, meta.chatId, meta.model)];
            });
            setTimeout(() => scrollToEnd(true), 0);
          },
          onDelta: (piece) => {
            if (!answerId) return;
            text += piece;
            setAnswer("streaming");
            scrollToEnd(false);
          },
          onDone: () => {
            if (answerId) setAnswer("complete");
            setChats((list) =>
              list.map((chat) =>
                chat.status === "processing" ? { ...chat, status: "idle" } : chat,
              ),
            );
            endTurn();
            setTimeout(() => scrollToEnd(true), 50);
          },
          onError: fail,
        },
      );
      // A body that ended without "done" or "error" ends the turn as failed.
      if (outcome === "ended") fail(new Error("The answer ended before it was complete"));
    },
    [contextLabel, contextNotes, chosenModel, userId, scrollToEnd],
  );

  const send = useCallback(() => {
    const question = input.trim();
    if (!question || busy) return;
    const pending = pendingQuestion(question, selectedChat);
    setInput("");
    setBusy(true);
    setMessages((list) => [...list, pending]);
    setTimeout(() => {
      scrollToEnd(true);
      void runAnswer(question, pending.id, selectedChat);
    }, 0);
  }, [input, busy, selectedChat, runAnswer, scrollToEnd]);

  const retryQuestion = useCallback(
    (message: ChatMessageRow) => {
      if (busy) return;
      const id = tempUserId();
      setMessages((list) =>
        list.map((item) =>
          item.id === message.id
            ? {
                ...item,
                id,
                status: "complete",
                created_at: new Date().toISOString(),
                metadata: {},
              }
            : item,
        ),
      );
      setBusy(true);
      void runAnswer(message.content ?? "", id, selectedChat);
    },
    [busy, selectedChat, runAnswer],
  );

  const retryAnswer = useCallback(
    (answer: ChatMessageRow) => {
      if (busy) return;
      const index = messages.findIndex((message) => message.id === answer.id);
      if (index <= 0) return;
      const question = messages
        .slice(0, index)
        .reverse()
        .find((message) => message.role === "user")?.content;
      if (!question) return;
      const pending = pendingQuestion(question, selectedChat);
      setInput("");
      setBusy(true);
      setMessages((list) => [...list, pending]);
      void runAnswer(question, pending.id, selectedChat);
    },
    [busy, messages, selectedChat, runAnswer],
  );

  const refresh = useCallback(async () => {
    if (!selectedChat || refreshing) return;
    setRefreshing(true);
    const rows = await readMessages(selectedChat).catch(() => undefined);
    if (rows) {
      setMessages(rows);
      if (!rows.some((row) => row.role === "assistant" && row.status === "streaming")) {
        setBusy(false);
        setActiveAnswer(undefined);
      }
    }
    setRefreshing(false);
  }, [selectedChat, refreshing]);

  const startNewChat = useCallback(() => {
    setSelectedChat(undefined);
    setMessages([]);
    setInput("");
    setActiveAnswer(undefined);
    setContextNotes([]);
    setContextLabel(undefined);
    setDrawerOpen(false);
  }, []);

  const openChat = useCallback((chatId: string) => {
    setSelectedChat(chatId);
    setDrawerOpen(false);
  }, []);

  const confirmDelete = useCallback(async () => {
    const chatId = chatToDelete;
    if (!chatId) return;
    const deleted = await deleteStoredChat(chatId);
    if (deleted) {
      setChats((list) => list.filter((chat) => chat.id !== chatId));
      if (selectedChat === chatId) {
        setSelectedChat(undefined);
        setMessages([]);
      }
    } else {
      toast.error(t("Couldn't delete the chat."));
    }
    setChatToDelete(undefined);
  }, [chatToDelete, selectedChat, toast, t]);

  const chooseNotes = useCallback((notes: ChatContextNote[]) => {
    setContextNotes(notes);
    if (notes.length === 0) return;
    setContextLabel(undefined);
    setPickerCollapsed(false);
    clearTimeout(collapseTimer.current);
    collapseTimer.current = setTimeout(() => setPickerCollapsed(true), PICKER_FOLD_MS);
  }, []);

  const chooseLabel = useCallback((label: ChatContextLabel | undefined) => {
    setContextLabel(label);
    if (!label) return;
    setContextNotes([]);
    setPickerCollapsed(true);
    clearTimeout(collapseTimer.current);
  }, []);

  const setCollapsed = useCallback((collapsed: boolean) => {
    clearTimeout(collapseTimer.current);
    setPickerCollapsed(collapsed);
  }, []);

  const copyAnswer = useCallback(async (id: string, markdown: string, kind: "raw" | "rich") => {
    const copied =
      kind === "raw" ? await copyAnswerRaw(markdown) : await copyAnswerFormatted(markdown);
    if (!copied) return;
    const mark = `${id}:${kind}`;
    setCopiedMark(mark);
    clearTimeout(copiedTimer.current);
    copiedTimer.current = setTimeout(
      () => setCopiedMark((current) => (current === mark ? undefined : current)),
      COPIED_MARK_MS,
    );
  }, []);

  return {
    userId,
    chats,
    chatsLoading,
    moreChats,
    loadingMore,
    chatsReceived,
    loadMoreChats,
    selectedChat,
    selectedEntry: chats.find((chat) => chat.id === selectedChat),
    messages,
    messagesLoading,
    input,
    setInput,
    busy,
    activeAnswer,
    chosenModel,
    setChosenModel,
    contextNotes,
    contextLabel,
    pickerCollapsed,
    contextDialogView,
    setContextDialogView,
    startSuggestions,
    chooseNotes,
    chooseLabel,
    setCollapsed,
    refreshing,
    refresh,
    drawerOpen,
    setDrawerOpen,
    chatToDelete,
    setChatToDelete,
    confirmDelete,
    startNewChat,
    openChat,
    send,
    retryQuestion,
    retryAnswer,
    copiedMark,
    copyAnswer,
    setEndMarker,
  };
}

export type ChatPageState = ReturnType<typeof useChatPage>;
