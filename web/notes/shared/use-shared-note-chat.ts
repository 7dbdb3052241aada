// The shared note page's conversation about its note: questions go through the chat stream with
// the note as the only context; the messages and the chat id live as long as the page shows this
// share (closing the panel keeps them, and a reply goes on streaming while it is closed).
import { useCallback, useEffect, useRef, useState } from "react";
import { tempUserId } from "../chat/chat-records";
import { streamChat } from "../chat/stream-chat";

export interface SharedChatMessage {
  id: string;
  role: "user" | "assistant";
  content: string;
}

export interface SharedNoteChat {
  open: boolean;
  toggle: () => void;
  close: () => void;
  messages: SharedChatMessage[];
  input: string;
  setInput: (text: string) => void;
  sending: boolean;
  send: () => void;
}

export function useSharedNoteChat(noteId: string | null): SharedNoteChat {
  const [open, setOpen] = useState(false);
  const [messages, setMessages] = useState<SharedChatMessage[]>([]);
  const [input, setInputState] = useState("");
  const [sending, setSending] = useState(false);
  const inputText = useRef("");
  const chatId = useRef<string | undefined>(undefined);
  const controller = useRef<AbortController | null>(null);

  const setInput = useCallback((text: string) => {
    inputText.current = text;
    setInputState(text);
  }, []);

  // Leaving the page ends the exchange that streams.
  useEffect(
    () => () => {
      controller.current?.abort();
      controller.current = null;
    },
    [],
  );

  const send = useCallback(() => {
    const question = inputText.current.trim();
    if (!question || sending || !noteId) return;
    const questionId = tempUserId();
    setMessages((list) => [...list, { id: questionId, role: "user", content: question }]);
    setInput("");
    setSending(true);
    const own = new AbortController();
    controller.current = own;
    let replyId: string | undefined;
    let reply = "";
    const showReply = () =>
      setMessages((list) =>
        list.map((message) => (message.id === replyId ? { ...message, content: reply } : message)),
      );
    const fail = (error: Error) => {
      console.error("[shared-note chat]", error);
      if (!replyId) {
        // Nothing of the reply came: the question goes back into an empty input.
        setMessages((list) => list.filter((message) => message.id !== questionId));
        if (inputText.current.trim() === "") setInput(question);
      }
      setSending(false);
    };
    void streamChat(
      { chatId: chatId.current, message: question, noteIds: [noteId], signal: own.signal },
      {
        onMeta: (meta) => {
          replyId = meta.messageId;
          if (!chatId.current && meta.chatId) chatId.current = meta.chatId;
          setMessages((list) => [...list, { id: meta.messageId, role: "assistant", content: "" }]);
        },
        onDelta: (text) => {
          if (!replyId) return;
          reply += text;
          showReply();
        },
        onDone: () => {
          if (replyId) showReply();
          setSending(false);
        },
        onError: fail,
      },
    ).then((outcome) => {
      // A stream that closed without "done" or "error" ends the exchange as a failure.
      if (outcome === "ended") fail(new Error("The reply stream ended without an end event"));
    });
  }, [noteId, sending, setInput]);

  const toggle = useCallback(() => setOpen((shown) => !shown), []);
  const close = useCallback(() => setOpen(false), []);

  return { open, toggle, close, messages, input, setInput, sending, send };
}
