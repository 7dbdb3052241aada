// Markers of the running take: highlights ("tags") and images at the take's current second. A
// highlight with spoken context gets a short summary from the hosted service.
import { useCallback, useRef, useState, type RefObject } from "react";
import { errorToText } from "./pending-recordings";
import { serviceClient } from "../platform/service";
import type { RecordingMarker } from "./marker-save";

export const HIGHLIGHT_LABEL = "Highlight";
export const SUMMARY_TIMEOUT_MS = 8000;
const SUMMARIZE_FUNCTION = "summarize-highlight";
const RECENT_SEGMENTS = 5;

export interface TranscriptSegment {
  text: string;
}

/** What was being said: the last committed segments and the partial one. */
export interface SpokenContext {
  finals: readonly TranscriptSegment[];
  partial: string;
}

export interface HighlightSummary {
  summary: string;
  /** Null when the summary came from the service (or no call was needed). */
  error: unknown;
}

/** The context of a highlight: the last 5 committed segments and the partial text, trimmed. */
export function tagContext({ finals, partial }: SpokenContext): string {
  const recent = finals
    .slice(-RECENT_SEGMENTS)
    .map((segment) => segment.text)
    .join(" ")
    .trim();
  return [recent, partial.trim()]
    .filter((part) => part !== "")
    .join(" ")
    .trim();
}

class SummaryTimeout extends Error {
  constructor() {
    super(`no answer within ${SUMMARY_TIMEOUT_MS} ms`);
  }
}

/** A short summary of `context`; "Highlight" without context or when the service fails or takes
 *  longer than 8 s. Never rejects. */
export async function summarizeHighlight(context: string): Promise<HighlightSummary> {
  const text = context.trim();
  if (text === "") return { summary: HIGHLIGHT_LABEL, error: null };
  const started = Date.now();
  const abandon = new AbortController();
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = setTimeout(() => {
      abandon.abort();
      reject(new SummaryTimeout());
    }, SUMMARY_TIMEOUT_MS);
  });
  try {
    const { data, error } = await Promise.race([
      serviceClient.functions.invoke<{ summary?: unknown }>(SUMMARIZE_FUNCTION, {
        body: { context: text },
        signal: abandon.signal,
      }),
      timeout,
    ]);
    if (error) throw error;
    const summary = data?.summary;
    if (typeof summary === "string" && summary !== "") return { summary, error: null };
    console.warn(
      `[highlight-summary] fallback (empty/missing summary) after ${Date.now() - started}ms`,
    );
    return { summary: HIGHLIGHT_LABEL, error: null };
  } catch (error) {
    console.warn(
      `[highlight-summary] failed after ${Date.now() - started}ms: ${errorToText(error)}`,
    );
    return { summary: HIGHLIGHT_LABEL, error };
  } finally {
    clearTimeout(timer);
  }
}

/** Releases the markers' image preview addresses. */
export function releasePreviews(markers: readonly RecordingMarker[]): void {
  for (const marker of markers) {
    if (marker.imagePreviewUrl) URL.revokeObjectURL(marker.imagePreviewUrl);
  }
}

function newMarker(
  timestampSec: number,
  fields: Pick<RecordingMarker, "type" | "label" | "imageBlob" | "imagePreviewUrl"> &
    Partial<RecordingMarker>,
): RecordingMarker {
  return {
    id: crypto.randomUUID(),
    timestampSec,
    color: null,
    context: null,
    summary: null,
    ...fields,
  };
}

export interface TakeMarkers {
  /** The take's markers, oldest first. */
  localMarkers: RecordingMarker[];
  addTag: () => void;
  addImageMarker: (image: Blob) => void;
  removeMarker: (id: string) => void;
  /** The markers as they are now, for a take that ends. */
  current: () => RecordingMarker[];
  /** Releases every preview address and empties the list. */
  clear: () => void;
}

/** The markers of the running take, stamped with `elapsed` (the take's whole seconds) and, for
 *  highlights, the spoken context that `context` reads. */
export function useTakeMarkers(
  elapsed: RefObject<number>,
  context: RefObject<SpokenContext>,
): TakeMarkers {
  const [localMarkers, setState] = useState<RecordingMarker[]>([]);
  const latest = useRef<RecordingMarker[]>([]);

  const setMarkers = useCallback((next: RecordingMarker[]) => {
    latest.current = next;
    setState(next);
  }, []);

  const addTag = useCallback(() => {
    const spoken = tagContext(context.current);
    if (spoken === "") {
      const tag = newMarker(elapsed.current, {
        type: "tag",
        label: HIGHLIGHT_LABEL,
        imageBlob: null,
        imagePreviewUrl: null,
        summary: HIGHLIGHT_LABEL,
        summaryState: "done",
      });
      setMarkers([...latest.current, tag]);
      return;
    }
    const tag = newMarker(elapsed.current, {
      type: "tag",
      label: null,
      imageBlob: null,
      imagePreviewUrl: null,
      context: spoken,
      summaryState: "pending",
    });
    setMarkers([...latest.current, tag]);
    void summarizeHighlight(spoken).then(({ summary, error }) => {
      const summaryState = error === null ? "done" : "error";
      setMarkers(
        latest.current.map((marker) =>
          marker.id === tag.id ? { ...marker, summary, label: summary, summaryState } : marker,
        ),
      );
    });
  }, [context, elapsed, setMarkers]);

  const addImageMarker = useCallback(
    (image: Blob) => {
      const marker = newMarker(elapsed.current, {
        type: "image",
        label: null,
        imageBlob: image,
        imagePreviewUrl: URL.createObjectURL(image),
      });
      setMarkers([...latest.current, marker]);
    },
    [elapsed, setMarkers],
  );

  const removeMarker = useCallback(
    (id: string) => {
      releasePreviews(latest.current.filter((marker) => marker.id === id));
      setMarkers(latest.current.filter((marker) => marker.id !== id));
    },
    [setMarkers],
  );

  const current = useCallback(() => latest.current, []);

  const clear = useCallback(() => {
    releasePreviews(latest.current);
    setMarkers([]);
  }, [setMarkers]);

  return { localMarkers, addTag, addImageMarker, removeMarker, current, clear };
}
