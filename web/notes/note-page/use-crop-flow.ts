// The note page's crop flow: the note's audio fetched for `CropDialog` (a failure in a blocking
// alert), then the clip uploaded, made a note of, and that note opened.
import { useRef, useState } from "react";
import { useNavigate } from "react-router";
import { AUDIO_DOWNLOAD_FAILED } from "../audio/note-audio";
import {
  canCropNote,
  createNoteFromCrop,
  fetchCropSource,
  type CroppableNote,
  type CropSource,
} from "../audio/crop-flow";
import type { CropResult } from "../audio/ogg-crop";

export function useCropFlow(note: CroppableNote | null) {
  const navigate = useNavigate();
  const [fetching, setFetching] = useState(false);
  const [source, setSource] = useState<CropSource | null>(null);
  const fetchRunning = useRef(false);
  return {
    /** "Crop to New Note" is offered (menu item and player button). */
    offered: canCropNote(note),
    /** The audio is being fetched for the dialog. */
    fetching,
    /** What the open dialog crops; none while it is closed. */
    source,
    /** Fetches the audio and opens the dialog; one fetch at a time. */
    open: async () => {
      const audio = note?.audio_files;
      if (fetchRunning.current || !audio) return;
      fetchRunning.current = true;
      setFetching(true);
      try {
        setSource(await fetchCropSource(audio));
      } catch (error) {
        window.alert((error instanceof Error && error.message) || AUDIO_DOWNLOAD_FAILED);
      } finally {
        fetchRunning.current = false;
        setFetching(false);
      }
    },
    close: () => setSource(null),
    /** The dialog's `onCreate`: a rejection shows in the dialog. */
    create: async (clip: CropResult) => {
      const noteId = await createNoteFromCrop(clip);
      setSource(null);
      void navigate(`/notes/${noteId}`);
    },
  };
}

export type CropFlow = ReturnType<typeof useCropFlow>;
