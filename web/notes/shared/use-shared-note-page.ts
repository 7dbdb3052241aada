// The shared note page's state: the share read by its token (with the owner's name when the
// answer lacks it), the selected summary, and adding a copy to the user's notes.
import { useCallback, useEffect, useRef, useState } from "react";
import type { SharedNotePayload } from "./shared-model";
import { alreadyAdded, displayNames, fetchSharedNote, importSharedNote } from "./shared-service";

export type ImportState = "idle" | "adding" | "added";

export const IMPORT_MESSAGE_MS = 3500;
const IMPORT_FAILED = "Couldn't add this note. Please try again.";

export function useSharedNotePage(token: string) {
  const [payload, setPayload] = useState<SharedNotePayload | null>(null);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [importState, setImportState] = useState<ImportState>("idle");
  const [importMessage, setImportMessage] = useState<string | null>(null);
  const importing = useRef(false);
  const messageTimer = useRef<ReturnType<typeof setTimeout>>(undefined);

  useEffect(() => {
    let current = true;
    const load = async () => {
      setLoading(true);
      setError(null);
      const answer = await fetchSharedNote(token);
      if (!current) return;
      if (!answer.ok) {
        setPayload(null);
        setError(answer.error);
        setLoading(false);
        return;
      }
      const shared = answer.payload;
      const ownerId = shared.owner?.id;
      if (ownerId && !shared.owner.display_name) {
        const name = (await displayNames([ownerId])).get(ownerId);
        if (name) shared.owner = { ...shared.owner, display_name: name };
      }
      const added = shared.note?.id ? await alreadyAdded(shared.note.id) : false;
      if (!current) return;
      setPayload(shared);
      const first = Array.isArray(shared.summaries) ? shared.summaries[0] : undefined;
      setSelectedId(first?.id ?? null);
      setImportState(added ? "added" : "idle");
      setLoading(false);
    };
    load().catch(() => {
      if (!current) return;
      setError("Failed to load shared note");
      setLoading(false);
    });
    return () => {
      current = false;
    };
  }, [token]);

  useEffect(() => () => clearTimeout(messageTimer.current), []);

  const addToMyNotes = useCallback(async () => {
    // A ref, so that a second press before the state shows "adding" starts nothing.
    if (importing.current || importState !== "idle") return;
    importing.current = true;
    setImportState("adding");
    setImportMessage(null);
    const answer = await importSharedNote(token);
    importing.current = false;
    if (answer.ok) {
      setImportState("added");
      return;
    }
    setImportState("idle");
    setImportMessage(answer.message || IMPORT_FAILED);
    clearTimeout(messageTimer.current);
    messageTimer.current = setTimeout(() => setImportMessage(null), IMPORT_MESSAGE_MS);
  }, [importState, token]);

  return {
    payload,
    loading,
    error,
    selectedId,
    setSelectedId,
    importState,
    importMessage,
    addToMyNotes,
  };
}
