// The conversation about one note: finds the latest conversation about exactly this note and
// resumes it, or starts one with the first question, and streams the answers.
import { useCallback, useEffect, useRef, useState } from "react";
import { useAuth } from "../../platform/auth/AuthProvider";
import { serviceClient } from "../../platform/service/client";
import {
  chatNoteIds,
  checkedMessageRows,
  readDefaultChatModel,
  tempUserId,
  type ChatEntry,
} from "./chat-records";
import { COPIED_MARK_MS } from "./copy-answer";
import { streamChat } from "./stream-chat";

export interface NoteChatMessage {
  id: string;
  role: "user" | "assistant";
  content: string;
  status: "complete" | "streaming" | "error";
}

export const NOTE_CHAT_SUGGESTIONS = [
  "What were the key takeaways?",
  "What action items came up?",
  "What was decided, and by whom?",
] as const;

type ChatRef = Pick<ChatEntry, "id" | "note_id" | "note_ids" | "updated_at">;

export function isChatForNote(chat: Pick<ChatEntry, "note_id" | "note_ids">, noteId: string) {
  const notes = chatNoteIds(chat);
  return notes.length === 1 && notes[0] === noteId;
}

const CHAT_COLUMNS = "id, note_id, note_ids, updated_at";

async function chatsAbout(noteId: string): Promise<ChatRef[]> {
  const read = (query: PromiseLike<{ data: unknown }>) =>
    Promise.resolve(query).then(
      ({ data }) => (data as ChatRef[] | null) ?? [],
      () => [],
    );
  const [byList, bySingle] = await Promise.all([
    read(
      serviceClient
        .from("chats")
        .select(CHAT_COLUMNS)
        .contains("note_ids", [noteId])
        .order("updated_at", { ascending: false })
        .limit(8),
    ),
    read(
      serviceClient
        .from("chats")
        .select(CHAT_COLUMNS)
        .eq("note_id", noteId)
        .order("updated_at", { ascending: false })
        .limit(8),
    ),
  ]);
  const seen = new Set<string>();
  return [...byList, ...bySingle]
    .filter((chat) => !seen.has(chat.id) && seen.add(chat.id))
    .sort((a, b) => (b.updated_at ?? "").localeCompare(a.updated_at ?? ""));
}

async function storedMessages(chatId: string): Promise<NoteChatMessage[]> {
  const { data, error } = await serviceClient
    .from("chat_messages")
    .select("id, role, content, status")
    .eq("chat_id", chatId)
    .order("created_at", { ascending: true });
  if (error) throw error;
  return checkedMessageRows(data ?? [], chatId).map((row) => ({
    id: row.id,
    role: row.role === "assistant" ? "assistant" : "user",
    content: row.content ?? "",
    status: row.status === "error" ? "error" : "complete",
  }));
}

export function resizeInput(element: HTMLTextAreaElement | null): void {
  if (!element) return;
  element.style.height = "auto";
  element.style.height = `${Math.min(96, Math.max(20, element.scrollHeight))}px`;
}

export interface NoteChat {
  messages: NoteChatMessage[];
  input: string;
  setInput: (text: string) => void;
  sending: boolean;
  loadingHistory: boolean;
  selectedModelId: string | undefined;
  setSelectedModelId: (id: string) => void;
  copiedId: string | undefined;
  send: (text?: string) => Promise<boolean>;
  /** Asks the question of a failed answer again, below it. */
  retry: (answerId: string) => Promise<boolean>;
  startNew: () => void;
  copyMessage: (id: string, text: string) => Promise<void>;
  /** Callback refs: the input element of the composer mounted last, and the end-of-list
   *  element. */
  inputRef: (element: HTMLTextAreaElement | null) => void;
  endRef: (element: HTMLDivElement | null) => void;
  resizeInput: (element: HTMLTextAreaElement | null) => void;
  /** Fits the input element to its text and focuses it. */
  focusInput: () => void;
}

export function useNoteChat(noteId: string): NoteChat {
  const { user } = useAuth();
  const userId = user?.id;
  const [messages, setMessages] = useState<NoteChatMessage[]>([]);
  const [input, setInput] = useState("");
  const [sending, setSending] = useState(false);
  const [loadingHistory, setLoadingHistory] = useState(true);
  const [selectedModelId, setSelectedModelId] = useState<string>();
  const [copiedId, setCopiedId] = useState<string>();
  const inputElement = useRef<HTMLTextAreaElement | null>(null);
  const endElement = useRef<HTMLDivElement | null>(null);
  const inputRef = useCallback((element: HTMLTextAreaElement | null) => {
    inputElement.current = element;
  }, []);
  const endRef = useCallback((element: HTMLDivElement | null) => {
    endElement.current = element;
  }, []);
  const focusInput = useCallback(() => {
    resizeInput(inputElement.current);
    inputElement.current?.focus();
  }, []);
  const controller = useRef<AbortController | null>(null);
  const chatId = useRef<string | undefined>(undefined);
  const inputText = useRef("");
  const copiedTimer = useRef<ReturnType<typeof setTimeout>>(undefined);

  const updateInput = useCallback((text: string) => {
    inputText.current = text;
    setInput(text);
  }, []);

  useEffect(() => {
    controller.current?.abort();
    controller.current = null;
    chatId.current = undefined;
    let current = true;
    const load = async () => {
      setMessages([]);
      updateInput("");
      setSending(false);
      if (!noteId) {
        setLoadingHistory(false);
        return;
      }
      setLoadingHistory(true);
      const chat = (await chatsAbout(noteId)).find((row) => isChatForNote(row, noteId));
      if (!current) return;
      if (chat) {
        chatId.current = chat.id;
        const stored = await storedMessages(chat.id).catch(() => []);
        if (!current) return;
        setMessages(stored);
      }
      setLoadingHistory(false);
    };
    void load();
    return () => {
      current = false;
      controller.current?.abort();
      controller.current = null;
    };
  }, [noteId, updateInput]);

  useEffect(() => {
    if (!userId) return;
    let current = true;
    void readDefaultChatModel(userId).then(
      (model) => {
        if (current && model) setSelectedModelId(model);
      },
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [userId]);

  useEffect(() => {
    endElement.current?.scrollIntoView?.({ behavior: sending ? "auto" : "smooth", block: "end" });
  }, [messages, sending]);

  useEffect(() => () => clearTimeout(copiedTimer.current), []);

  const send = useCallback(
    async (text?: string): Promise<boolean> => {
      const question = (text ?? inputText.current).trim();
      if (!question || sending || loadingHistory) return false;
      const questionId = tempUserId();
      updateInput("");
      setMessages((list) => [
        ...list,
        { id: questionId, role: "user", content: question, status: "complete" },
      ]);
      setSending(true);
      controller.current?.abort();
      const own = new AbortController();
      controller.current = own;
      let answerId: string | undefined;
      let answer = "";
      const setAnswer = (status: NoteChatMessage["status"]) =>
        setMessages((list) =>
          list.map((message) =>
            message.id === answerId ? { ...message, content: answer, status } : message,
          ),
        );
      const fail = () => {
        if (own.signal.aborted) return;
        if (answerId) setAnswer("error");
        else {
          setMessages((list) => list.filter((message) => message.id !== questionId));
          if (inputText.current.trim() === "") updateInput(question);
        }
        setSending(false);
      };
      const outcome = await streamChat(
        {
          chatId: chatId.current,
          message: question,
          noteIds: [noteId],
          modelId: selectedModelId,
          signal: own.signal,
        },
        {
          onMeta: (meta) => {
            answerId = meta.messageId;
            if (!chatId.current && meta.chatId) chatId.current = meta.chatId;
            setMessages((list) => [
              ...list,
              { id: meta.messageId, role: "assistant", content: "", status: "streaming" },
            ]);
          },
          onDelta: (piece) => {
            if (!answerId) return;
            answer += piece;
            setAnswer("streaming");
          },
          onDone: () => {
            if (answerId) setAnswer("complete");
            setSending(false);
          },
          onError: fail,
        },
      );
      // A body that ended without "done" or "error" ends the turn as failed.
      if (outcome === "ended") fail();
      return true;
    },
    [sending, loadingHistory, noteId, selectedModelId, updateInput],
  );

  const retry = useCallback(
    async (answerId: string) => {
      const index = messages.findIndex((message) => message.id === answerId);
      const question = messages
        .slice(0, Math.max(0, index))
        .reverse()
        .find((message) => message.role === "user");
      return question ? send(question.content) : false;
    },
    [messages, send],
  );

  const startNew = useCallback(() => {
    controller.current?.abort();
    controller.current = null;
    chatId.current = undefined;
    setMessages([]);
    setSending(false);
  }, []);

  const copyMessage = useCallback(async (id: string, text: string) => {
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      return;
    }
    setCopiedId(id);
    clearTimeout(copiedTimer.current);
    copiedTimer.current = setTimeout(
      () => setCopiedId((mark) => (mark === id ? undefined : mark)),
      COPIED_MARK_MS,
    );
  }, []);

  return {
    messages,
    input,
    setInput: updateInput,
    sending,
    loadingHistory,
    selectedModelId,
    setSelectedModelId,
    copiedId,
    send,
    retry,
    startNew,
    copyMessage,
    inputRef,
    endRef,
    resizeInput,
    focusInput,
  };
}
