// The chat start view's quick starts: the user's recent ready notes and the labels that have notes,
// read when the page opens (and again for another user), not each time the start view shows.
import { useEffect, useState } from "react";
import { labelsWithCounts, recentReadyNotes } from "./chat-context";
import type { ChatContextLabel, ChatContextNote } from "./chat-records";

export function useStartSuggestions(userId: string | undefined) {
  const [recent, setRecent] = useState<ChatContextNote[]>([]);
  const [labels, setLabels] = useState<ChatContextLabel[]>([]);
  useEffect(() => {
    if (!userId) return;
    let current = true;
    void recentReadyNotes(userId).then(
      (notes) => {
        if (current && notes) setRecent(notes);
      },
      () => undefined,
    );
    void labelsWithCounts().then((list) => {
      if (current) setLabels(list.filter((label) => label.noteCount > 0));
    });
    return () => {
      current = false;
    };
  }, [userId]);
  return { recent, labels };
}
