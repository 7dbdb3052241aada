// The Capture tab below the audio area: the marker row, the transcript with its markers that
// follows playback, copying, the picture viewer, and the views of a note without a transcript.
import {
  AlertCircle,
  Check,
  ChevronRight,
  Copy,
  FileText,
  ImageOff,
  LoaderCircle,
  Share2,
  Users,
  X,
} from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { buttonClass } from "../../../platform/ui/classes";
import { HostedImage } from "../../../platform/ui/HostedImage";
import { useLayer } from "../../../platform/ui/use-layer";
import type { SpeakerUtterance } from "../speakers/speaker-model";
import {
  buildDisplayList,
  createUtteranceLocator,
  formatMarkerTime,
  sortMarkers,
  transcriptCopyText,
  utterancePosition,
  type CaptureMarker,
} from "./capture-model";
import { sharedSourceToken } from "./shared-source";
import { createTranscriptFollow, scrollToUtterance } from "./transcript-follow";
import { MarkerIcon, TranscriptEntries } from "./TranscriptEntries";
import { useDrawnEntries } from "./use-drawn-entries";

const COPIED_MS = 1600;
const FOLLOW_OFFSET_SHARE = 0.25;
const MARKER_SCROLL_OFFSET_PX = 12;

export interface CaptureTabProps {
  /** The note's plain transcript text. */
  transcript: string | null | undefined;
  /** The structured transcript, in time order. */
  utterances: readonly SpeakerUtterance[] | null | undefined;
  /** The note's recording markers (any order). */
  markers: readonly CaptureMarker[] | null | undefined;
  /** The note's status: "processing", "pending", "failed", "ready"... */
  status: string | null | undefined;
  /** Set for a note added from a shared note. */
  sourceNoteId?: string | null;
  /** The player's time as a time of the note; none before playback and after its end. */
  currentTime: number | null;
  /** Whether transcript times can be played (timestamps become buttons). */
  timestampsPlayable: boolean;
  /** The name shown for a raw speaker label at an utterance index. */
  displayName: (speaker: string, index: number) => string;
  /** The speaker names in use; "Label speakers" shows while there are any. */
  speakerNames: readonly string[];
  /** Plays from a time of the note. */
  onSeek: (seconds: number) => void;
  /** A click on an utterance's speaker name (opens the naming dialog). */
  onSpeakerClick: (speaker: string, index: number) => void;
  /** Opens the "Label speakers" dialog. */
  onLabelSpeakers: () => void;
  /** "Generate Notes" of a pending note. */
  onGenerateNotes: () => void;
  /** Opens the shared note behind a note added from one ("/shared/" + token). */
  onOpenShare: (shareToken: string) => void;
  /** The audio area (player or merged parts) shown first. */
  audioArea?: ReactNode;
}

export function CaptureTab({
  transcript,
  utterances,
  markers,
  status,
  sourceNoteId,
  currentTime,
  timestampsPlayable,
  displayName,
  speakerNames,
  onSeek,
  onSpeakerClick,
  onLabelSpeakers,
  onGenerateNotes,
  onOpenShare,
  audioArea,
}: CaptureTabProps) {
  const { t } = useTranslation();
  const [container, setContainer] = useState<HTMLDivElement | null>(null);
  const [copied, setCopied] = useState(false);
  const [picture, setPicture] = useState<string | null>(null);
  const pictureViewer = useLayer({ open: picture !== null, onEscape: () => setPicture(null) });
  const follow = useMemo(() => createTranscriptFollow(), []);
  const sortedMarkers = useMemo(() => sortMarkers(markers), [markers]);
  const entries = useMemo(
    () => buildDisplayList(utterances, sortedMarkers),
    [utterances, sortedMarkers],
  );
  const locate = useMemo(() => createUtteranceLocator(utterances), [utterances]);
  const activeIndex = currentTime === null ? null : locate(currentTime);
  const positionOf = useCallback(
    (index: number | null) =>
      index === null || !entries ? null : utterancePosition(entries, index),
    [entries],
  );
  // A long transcript is drawn a part at a time; the playing utterance always is.
  const { drawn, drawThrough } = useDrawnEntries(entries?.length ?? 0, positionOf(activeIndex));
  const copiedTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  // The utterance a marker click has just scrolled to: following it would undo that scroll.
  const markerTarget = useRef<number | null>(null);

  useEffect(() => () => follow.dispose(), [follow]);
  useEffect(() => () => clearTimeout(copiedTimer.current), []);

  useEffect(() => {
    if (!container) return;
    const onScroll = () => follow.noticeScroll();
    container.addEventListener("scroll", onScroll, { passive: true });
    return () => container.removeEventListener("scroll", onScroll);
  }, [container, follow]);

  useEffect(() => {
    if (activeIndex === null) return;
    const markedByClick = markerTarget.current === activeIndex;
    markerTarget.current = null;
    if (markedByClick) return;
    follow.follow(() =>
      scrollToUtterance(
        container,
        activeIndex,
        (container?.clientHeight ?? 0) * FOLLOW_OFFSET_SHARE,
      ),
    );
    // Only a change of the playing utterance follows.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [activeIndex]);

  // Stable while the transcript and the page's handlers are, so that a new time does not lay
  // out every entry again.
  const onTimestamp = useCallback(
    (index: number) => {
      follow.rearm();
      onSeek(utterances?.[index]?.start ?? 0);
    },
    [follow, onSeek, utterances],
  );
  const onMarker = useCallback(
    (marker: CaptureMarker) => {
      const index = locate(marker.timestamp_sec);
      markerTarget.current = index;
      const position = positionOf(index);
      if (position !== null) drawThrough(position);
      onSeek(marker.timestamp_sec);
      requestAnimationFrame(() => {
        if (index !== null) scrollToUtterance(container, index, MARKER_SCROLL_OFFSET_PX);
      });
    },
    [onSeek, locate, positionOf, drawThrough, container],
  );
  const copy = () => {
    const text = transcriptCopyText(utterances, displayName, transcript);
    if (text === null) return;
    navigator.clipboard.writeText(text).then(
      () => {
        setCopied(true);
        clearTimeout(copiedTimer.current);
        copiedTimer.current = setTimeout(() => setCopied(false), COPIED_MS);
      },
      () => {},
    );
  };
  const openShare = async () => {
    if (!sourceNoteId) return;
    const token = await sharedSourceToken(sourceNoteId);
    if (token) onOpenShare(token);
  };

  return (
    <div className="flex min-h-0 flex-1 flex-col gap-3">
      {audioArea}
      {sortedMarkers.length > 0 && (
        <div className="flex gap-2 overflow-x-auto pb-1" data-testid="marker-row">
          {sortedMarkers.map((marker) => (
            <button
              key={marker.id}
              type="button"
              className="flex shrink-0 items-center gap-1.5 rounded-full border border-border px-2.5 py-1 text-xs"
              onClick={() => onMarker(marker)}
            >
              <MarkerIcon marker={marker} size={12} />
              <span className="font-mono">{formatMarkerTime(marker)}</span>
              {marker.label && <span className="max-w-[8rem] truncate">{marker.label}</span>}
            </button>
          ))}
        </div>
      )}
      <div
        ref={setContainer}
        data-testid="transcript-scroll"
        className="relative min-h-0 flex-1 overflow-y-auto"
      >
        {transcript ? (
          <>
            <div className="mb-2 flex items-center gap-2">
              <h3 className="flex-1 text-sm font-semibold">{t("Transcript")}</h3>
              <button
                type="button"
                title={t("Copy transcript")}
                className={buttonClass({ variant: "ghost", size: "sm" })}
                onClick={copy}
              >
                {copied ? (
                  <Check size={14} aria-hidden="true" />
                ) : (
                  <Copy size={14} aria-hidden="true" />
                )}
                {copied ? t("Copied") : t("Copy transcript")}
              </button>
              {speakerNames.length > 0 && (
                <button
                  type="button"
                  title={t("Label speakers")}
                  className={buttonClass({ variant: "ghost", size: "sm" })}
                  onClick={onLabelSpeakers}
                >
                  <Users size={14} aria-hidden="true" />
                  {t("Label speakers")}
                </button>
              )}
            </div>
            {entries ? (
              <TranscriptEntries
                entries={entries}
                drawn={drawn}
                activeIndex={activeIndex}
                displayName={displayName}
                timestampsPlayable={timestampsPlayable}
                onTimestamp={onTimestamp}
                onMarker={onMarker}
                onSpeaker={onSpeakerClick}
                onPicture={setPicture}
              />
            ) : (
              <p className="text-sm whitespace-pre-wrap">{transcript}</p>
            )}
          </>
        ) : (
          <EmptyTranscript
            status={status}
            fromShare={Boolean(sourceNoteId)}
            onGenerateNotes={onGenerateNotes}
            onOpenShare={() => void openShare()}
          />
        )}
      </div>
      {picture && (
        <div
          ref={pictureViewer}
          tabIndex={-1}
          className="fixed inset-0 z-[120] flex items-center justify-center bg-black/85 outline-none"
          data-testid="picture-viewer"
          onClick={() => setPicture(null)}
        >
          <button
            type="button"
            aria-label={t("Close")}
            className="absolute top-4 right-4 rounded-full p-2 text-white"
            onClick={() => setPicture(null)}
          >
            <X size={20} aria-hidden="true" />
          </button>
          <HostedImage
            src={picture}
            alt="Full size"
            className="max-h-[90vh] max-w-[90vw] object-contain"
            onClick={(event) => event.stopPropagation()}
            fallback={
              <ImageOff size={64} role="img" aria-label="Full size" className="text-white/70" />
            }
          />
        </div>
      )}
    </div>
  );
}

function EmptyTranscript({
  status,
  fromShare,
  onGenerateNotes,
  onOpenShare,
}: {
  status: string | null | undefined;
  fromShare: boolean;
  onGenerateNotes: () => void;
  onOpenShare: () => void;
}) {
  const { t } = useTranslation();
  const box = "flex flex-col items-center gap-2 py-10 text-center text-sm";
  if (status === "processing") {
    return (
      <div className={box}>
        <LoaderCircle size={22} className="animate-spin" aria-hidden="true" />
        <p className="font-semibold">{t("Transcribing...")}</p>
        <p className="text-foreground-secondary">{t("This may take a few moments")}</p>
      </div>
    );
  }
  if (status === "pending") {
    return (
      <div className={box}>
        <h3 className="font-semibold">{t("Ready to generate notes")}</h3>
        <p className="text-foreground-secondary">
          {t("Transcribe this recording to see the transcript here.")}
        </p>
        <button type="button" className={buttonClass({ size: "sm" })} onClick={onGenerateNotes}>
          {t("Generate Notes")}
        </button>
      </div>
    );
  }
  if (status === "failed") {
    return (
      <div className={box}>
        <AlertCircle size={22} className="text-error" aria-hidden="true" />
        <p className="font-semibold">{t("Processing failed")}</p>
        <p className="text-foreground-secondary">
          {t("Something went wrong while processing this note.")}
        </p>
      </div>
    );
  }
  if (fromShare) {
    return (
      <button
        type="button"
        className="flex w-full items-center gap-3 rounded-xl border border-border p-4 text-left text-sm"
        onClick={onOpenShare}
      >
        <Share2 size={18} aria-hidden="true" />
        <span className="flex-1">
          <span className="block font-semibold">{t("Added from a shared note")}</span>
          <span className="text-foreground-secondary">
            {t("The recording and transcript stay with the original owner.")}
          </span>
        </span>
        <ChevronRight size={16} aria-hidden="true" />
      </button>
    );
  }
  return (
    <div className={box}>
      <FileText size={22} aria-hidden="true" />
      <p className="font-semibold">{t("No transcript")}</p>
      <p className="text-foreground-secondary">{t("No transcript content available")}</p>
    </div>
  );
}
