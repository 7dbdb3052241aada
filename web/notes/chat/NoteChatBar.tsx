// The strip along the bottom of the note page that takes the first question and opens the drawer.
import { useTranslation } from "react-i18next";
import { ChatComposer } from "./ChatComposer";
import type { NoteChat } from "./use-note-chat";

export function NoteChatBar({ ask, onOpen }: { ask: NoteChat; onOpen: () => void }) {
  const { t } = useTranslation();
  return (
    <div className="border-t border-border bg-background px-4 py-3" data-testid="note-chat-bar">
      <ChatComposer
        ask={ask}
        placeholder={t("Ask Velka about this note...")}
        disabled={ask.loadingHistory}
        onSubmit={() => {
          onOpen();
          if (ask.input.trim() !== "") void ask.send();
        }}
      />
    </div>
  );
}
