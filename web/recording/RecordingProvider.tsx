// The main window's recording controller: the phase of the current take, its elapsed time, markers,
// notepad and linked meeting, and the overlay's visibility; it drives the engine's commands, keeps
// the tray's item in step, stops a take by itself on silence, and hands each finished take and
// imported file to the upload queue.
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from "react";
import type { CalendarEvent } from "../account/calendar-event";
import { useAuth } from "../platform/auth/AuthProvider";
import { useToast } from "../platform/providers/ToastProvider";
import { prepareImport } from "./audio-import";
import { useAutoStop } from "./auto-stop";
import { loadCaptureSystemAudio } from "./capture-permissions";
import type { RecordingMarker } from "./marker-save";
import { releasePreviews, useTakeMarkers, type SpokenContext } from "./markers";
import type { AutoStopReason, PendingAutoStop } from "./overlay-launchers";
import { raiseMainWindow } from "./overlay-launchers";
import { cleanupOrphanedRecordings, describeUploadError } from "./pending-recordings";
import {
  discardRecordingCommand,
  pauseRecordingCommand,
  resumeRecordingCommand,
  setTrayRecording,
  startRecordingCommand,
  stopRecordingCommand,
  type RecordingResult,
} from "./recording-commands";
import { isTakeRunning, type RecordingPhase } from "./recording-phase";
import type { StreamState } from "./streaming/protocol";
import {
  EMPTY_STOP_RESULT,
  forgetTake,
  journalTake,
  keepArmedTake,
  keepTake,
  recordFailedStop,
  recordStoppedTake,
  recoverInterruptedTakes,
  usableResult,
} from "./take-journal";
import type { UploadItem } from "./upload-item";
import {
  discardUpload,
  queueUpload,
  releaseInterruptedUploads,
  retryUpload,
  saveUploadForLater,
  type UploadQueue,
} from "./upload-pipeline";

export { formatElapsed } from "../platform/format-elapsed";
export { formatBytes } from "./format";
export {
  getCaptureSystemAudio,
  getMicrophonePermissionStatus,
  loadCaptureSystemAudio,
  requestMicrophonePermission,
  requestSystemAudioPermission,
  runSystemAudioSelfTest,
  setCaptureSystemAudio,
  type SystemAudioSelfTest,
} from "./capture-permissions";
export { isTakeRunning, type RecordingPhase } from "./recording-phase";

export const MICROPHONE_ERROR =
  "Could not access microphone. Please check System Settings → Privacy & Security → Microphone.";
const TICK_MS = 250;

export type LiveTranscriptState = StreamState;
export type ImportAnswer = "queued" | "cancelled";

/** The provider starts no live transcription: the overlay gets these fixed values. */
const LIVE_TRANSCRIPT = {
  liveTranscriptPartial: "",
  liveTranscriptFinals: [] as { text: string }[],
  liveTranscriptState: "idle" as LiveTranscriptState,
  liveTranscriptError: null as string | null,
  retryLiveTranscript: () => undefined,
};
const NO_SPOKEN_CONTEXT: SpokenContext = {
  finals: LIVE_TRANSCRIPT.liveTranscriptFinals,
  partial: LIVE_TRANSCRIPT.liveTranscriptPartial,
};

export interface RecordingContextValue {
  phase: RecordingPhase;
  /** Whole seconds recorded in the current take, pauses excluded. */
  elapsed: number;
  overlayVisible: boolean;
  /** The take's markers, oldest first. */
  localMarkers: RecordingMarker[];
  /** The overlay's notepad; it lives only for the take and is not uploaded. */
  noteText: string;
  errorMessage: string;
  selectedEvent: CalendarEvent | null;
  uploads: UploadItem[];
  /** The running auto-stop countdown, or null. */
  pendingAutoStop: PendingAutoStop | null;
  openOverlay: () => void;
  openOverlayWithEvent: (event: CalendarEvent) => void;
  closeOverlay: () => void;
  setNoteText: (text: string) => void;
  setSelectedEvent: (event: CalendarEvent | null) => void;
  startRecording: () => Promise<boolean>;
  pauseRecording: () => Promise<void>;
  resumeRecording: () => Promise<void>;
  handleStopAndUpload: () => Promise<boolean>;
  discardRecording: () => Promise<void>;
  resetToIdle: () => void;
  importAudio: () => Promise<ImportAnswer>;
  /** Starts the countdown to a stop, unless one runs or no take runs. */
  requestAutoStop: (reason: AutoStopReason) => void;
  cancelAutoStop: () => void;
  retryUpload: (id: string) => Promise<void>;
  discardUpload: (id: string) => void;
  saveUploadForLater: (id: string) => void;
  addTag: () => void;
  addImageMarker: (image: Blob) => void;
  removeMarker: (id: string) => void;
  liveTranscriptPartial: string;
  liveTranscriptFinals: { text: string }[];
  liveTranscriptState: LiveTranscriptState;
  liveTranscriptError: string | null;
  retryLiveTranscript: () => void;
}

const RecordingContext = createContext<RecordingContextValue | null>(null);

interface Take {
  startedAt: number;
  pausedTotal: number;
  /** When the current pause began; 0 when not paused. */
  pauseStartedAt: number;
  /** The user the take belongs to. */
  userId: string | null;
  /** The take's pending recording, written when it started; null when none could be. */
  rowId: string | null;
}

type GuardedAction = "start" | "pause" | "resume" | "stop";

/** Runs `action` unless its previous run still goes on; then answers `busy` at once. */
async function exclusive<T>(
  running: Record<GuardedAction, boolean>,
  action: GuardedAction,
  busy: T,
  run: () => Promise<T>,
): Promise<T> {
  if (running[action]) return busy;
  running[action] = true;
  try {
    return await run();
  } finally {
    running[action] = false;
  }
}

/** The upload item of a stopped take. */
function takeItem(
  result: RecordingResult,
  take: Take,
  markers: RecordingMarker[],
  linkedEvent: CalendarEvent | null,
): UploadItem {
  return {
    id: crypto.randomUUID(),
    filePath: result.filePath,
    durationSec: result.durationSec,
    fileSize: result.fileSize,
    sampleRate: result.sampleRate,
    recordingStartedAt: take.startedAt || Date.now() - Math.round(result.durationSec * 1000),
    userId: take.userId,
    status: "uploading",
    progressLabel: "Compressing audio…",
    progressFraction: 0,
    markers,
    markersSaved: false,
    ...(linkedEvent ? { linkedEventId: linkedEvent.id } : {}),
  };
}

/** Takes stopped because their provider went (sign-out); the next provider waits for them before
 *  it discards the engine's take or sweeps leftover files. */
let takesKeptAtUnmount: Promise<void> = Promise.resolve();

/** Stops a take whose window no longer shows it, keeps it as its user's pending recording (its
 *  markers are not kept) and sets the tray back. */
function keepTakeWithoutWindow(
  take: Take,
  markers: RecordingMarker[],
  linkedEvent: CalendarEvent | null,
): void {
  takesKeptAtUnmount = takesKeptAtUnmount.then(async () => {
    await keepTake(take.rowId, linkedEvent?.id);
    releasePreviews(markers);
    await setTrayRecording(false).catch(() => undefined);
  });
}

/** The start-up work of a provider: rows of uploads a quit interrupted wait again, a take the
 *  engine still holds and takes the app's end interrupted wait for their users, and the files
 *  whose upload finished or that were discarded are swept. */
async function startUp(): Promise<void> {
  await takesKeptAtUnmount;
  try {
    releaseInterruptedUploads();
  } catch (error) {
    console.error("[recording] interrupted uploads not released:", error);
  }
  await keepArmedTake();
  await recoverInterruptedTakes();
  await cleanupOrphanedRecordings().catch((error: unknown) =>
    console.error("[recording] orphan scan failed:", error),
  );
}

export function RecordingProvider({ children }: { children: ReactNode }) {
  const [phase, setPhaseState] = useState<RecordingPhase>("idle");
  const [elapsed, setElapsedState] = useState(0);
  const [overlayVisible, setOverlayVisible] = useState(false);
  const [noteText, setNoteText] = useState("");
  const [errorMessage, setErrorMessage] = useState("");
  const [selectedEvent, setSelectedEventState] = useState<CalendarEvent | null>(null);
  const [uploads, setUploads] = useState<UploadItem[]>([]);

  const userId = useAuth().user?.id ?? null;
  const toast = useToast();

  /** False once the provider has gone. */
  const mounted = useRef(true);
  const phaseRef = useRef(phase);
  const elapsedRef = useRef(0);
  const selectedEventRef = useRef(selectedEvent);
  const uploadsRef = useRef(uploads);
  const spokenContext = useRef(NO_SPOKEN_CONTEXT);
  const take = useRef<Take>({
    startedAt: 0,
    pausedTotal: 0,
    pauseStartedAt: 0,
    userId: null,
    rowId: null,
  });
  const inFlight = useRef<Record<GuardedAction, boolean>>({
    start: false,
    pause: false,
    resume: false,
    stop: false,
  });
  const ticker = useRef<ReturnType<typeof setInterval>>(undefined);
  /** The start-up work, begun by the first of the mount and a start (a start can come before the
   *  provider's effects run), which a start waits for. */
  const startup = useRef<Promise<void>>(null);
  const startedUp = useCallback(() => (startup.current ??= startUp()), []);

  /** The take's row, which from now on is no longer the running take's (a discard leaves it). */
  const handOverRow = useCallback(() => {
    const { rowId } = take.current;
    take.current.rowId = null;
    return rowId;
  }, []);

  const markers = useTakeMarkers(elapsedRef, spokenContext);
  const { current: currentMarkers, clear: clearMarkers } = markers;

  const setPhase = useCallback((next: RecordingPhase) => {
    phaseRef.current = next;
    setPhaseState(next);
  }, []);

  const setElapsed = useCallback((seconds: number) => {
    elapsedRef.current = seconds;
    setElapsedState(seconds);
  }, []);

  const setSelectedEvent = useCallback((event: CalendarEvent | null) => {
    selectedEventRef.current = event;
    setSelectedEventState(event);
  }, []);

  const queue = useMemo<UploadQueue>(() => ({ latest: uploadsRef, publish: setUploads }), []);

  const stopTicker = useCallback(() => {
    clearInterval(ticker.current);
    ticker.current = undefined;
  }, []);

  const startTicker = useCallback(() => {
    stopTicker();
    ticker.current = setInterval(() => {
      const { startedAt, pausedTotal } = take.current;
      setElapsed(Math.floor((Date.now() - startedAt - pausedTotal) / 1000));
    }, TICK_MS);
  }, [setElapsed, stopTicker]);

  /** Ends the take's state: markers, time, notepad, meeting, phase and overlay. */
  const clearTake = useCallback(() => {
    clearMarkers();
    setElapsed(0);
    setNoteText("");
    setSelectedEvent(null);
    setPhase("idle");
    setOverlayVisible(false);
  }, [clearMarkers, setElapsed, setPhase, setSelectedEvent]);

  useEffect(() => {
    const running = inFlight.current;
    mounted.current = true;
    void startedUp();
    return () => {
      mounted.current = false;
      stopTicker();
      // A stop under way queues the take itself.
      if (isTakeRunning(phaseRef.current) && !running.stop) {
        keepTakeWithoutWindow(take.current, currentMarkers(), selectedEventRef.current);
      }
    };
  }, [currentMarkers, startedUp, stopTicker]);

  useEffect(() => {
    setTrayRecording(isTakeRunning(phase)).catch(() => undefined);
  }, [phase]);

  const startRecording = useCallback(
    () =>
      exclusive(inFlight.current, "start", false, async () => {
        setErrorMessage("");
        // A take started at once must not meet the start-up work.
        await startedUp();
        await keepArmedTake();
        try {
          await startRecordingCommand(await loadCaptureSystemAudio());
        } catch (error) {
          console.error("Failed to start recording:", error);
          setErrorMessage(typeof error === "string" ? error : MICROPHONE_ERROR);
          setPhase("error");
          setOverlayVisible(true);
          return false;
        }
        const startedAt = Date.now();
        const started: Take = {
          startedAt,
          pausedTotal: 0,
          pauseStartedAt: 0,
          userId,
          rowId: await journalTake(userId, startedAt),
        };
        if (!mounted.current) {
          // Signed out while the engine started: no window would show the take.
          keepTakeWithoutWindow(started, [], null);
          return false;
        }
        take.current = started;
        clearMarkers();
        setElapsed(0);
        setNoteText("");
        startTicker();
        setPhase("recording");
        setOverlayVisible(true);
        return true;
      }),
    [clearMarkers, setElapsed, setPhase, startTicker, startedUp, userId],
  );

  const pauseRecording = useCallback(
    () =>
      exclusive(inFlight.current, "pause", undefined, async () => {
        try {
          await pauseRecordingCommand();
        } catch (error) {
          console.error("Pause failed:", error);
          return;
        }
        stopTicker();
        take.current.pauseStartedAt = Date.now();
        setPhase("paused");
      }),
    [setPhase, stopTicker],
  );

  const resumeRecording = useCallback(
    () =>
      exclusive(inFlight.current, "resume", undefined, async () => {
        try {
          await resumeRecordingCommand();
        } catch (error) {
          console.error("Resume failed:", error);
          return;
        }
        if (take.current.pauseStartedAt) {
          take.current.pausedTotal += Date.now() - take.current.pauseStartedAt;
          take.current.pauseStartedAt = 0;
        }
        startTicker();
        setPhase("recording");
      }),
    [setPhase, startTicker],
  );

  const handleStopAndUpload = useCallback(
    () =>
      exclusive(inFlight.current, "stop", false, async () => {
        if (!isTakeRunning(phaseRef.current)) return false;
        stopTicker();
        const takenMarkers = currentMarkers();
        const linkedEvent = selectedEventRef.current;
        let result: RecordingResult;
        try {
          result = await stopRecordingCommand();
          if (!usableResult(result)) throw new Error(EMPTY_STOP_RESULT);
        } catch (error) {
          const message = describeUploadError(error, "stop-upload");
          setErrorMessage(message);
          setPhase("error");
          // Shown wherever the stop came from (the pill, the indicator, the tray, an auto-stop).
          setOverlayVisible(true);
          void raiseMainWindow();
          await recordFailedStop(handOverRow(), error, message, linkedEvent?.id);
          return false;
        }
        recordStoppedTake(handOverRow(), result);
        queueUpload(queue, takeItem(result, take.current, takenMarkers, linkedEvent));
        clearTake();
        return true;
      }),
    [clearTake, currentMarkers, handOverRow, queue, setPhase, stopTicker],
  );

  const discardRecording = useCallback(async () => {
    stopTicker();
    await discardRecordingCommand().catch(() => undefined);
    forgetTake(take.current.rowId);
    clearTake();
  }, [clearTake, stopTicker]);

  const resetToIdle = useCallback(() => {
    setPhase("idle");
    setElapsed(0);
    setErrorMessage("");
  }, [setElapsed, setPhase]);

  const importAudio = useCallback(async (): Promise<ImportAnswer> => {
    const outcome = await prepareImport(userId);
    if (outcome.kind === "cancelled") return "cancelled";
    if (outcome.kind === "failed") {
      setErrorMessage(outcome.message);
      toast.error(outcome.message);
      return "cancelled";
    }
    queueUpload(queue, outcome.item);
    return "queued";
  }, [queue, toast, userId]);

  const { pendingAutoStop, requestAutoStop, cancelAutoStop } = useAutoStop(
    phase,
    phaseRef,
    handleStopAndUpload,
  );

  const { localMarkers, addTag, addImageMarker, removeMarker } = markers;
  const value = useMemo<RecordingContextValue>(
    () => ({
      phase,
      elapsed,
      overlayVisible,
      localMarkers,
      noteText,
      errorMessage,
      selectedEvent,
      uploads,
      pendingAutoStop,
      openOverlay: () => setOverlayVisible(true),
      openOverlayWithEvent: (event) => {
        setSelectedEvent(event);
        setOverlayVisible(true);
      },
      closeOverlay: () => setOverlayVisible(false),
      setNoteText,
      setSelectedEvent,
      startRecording,
      pauseRecording,
      resumeRecording,
      handleStopAndUpload,
      discardRecording,
      resetToIdle,
      importAudio,
      requestAutoStop,
      cancelAutoStop,
      retryUpload: (id) => retryUpload(queue, id),
      discardUpload: (id) => discardUpload(queue, id),
      saveUploadForLater: (id) => saveUploadForLater(queue, id),
      addTag,
      addImageMarker,
      removeMarker,
      ...LIVE_TRANSCRIPT,
    }),
    [
      queue,
      phase,
      elapsed,
      overlayVisible,
      localMarkers,
      noteText,
      errorMessage,
      selectedEvent,
      uploads,
      pendingAutoStop,
      setSelectedEvent,
      startRecording,
      pauseRecording,
      resumeRecording,
      handleStopAndUpload,
      discardRecording,
      resetToIdle,
      importAudio,
      requestAutoStop,
      cancelAutoStop,
      addTag,
      addImageMarker,
      removeMarker,
    ],
  );
  return <RecordingContext.Provider value={value}>{children}</RecordingContext.Provider>;
}

export function useRecording(): RecordingContextValue {
  const value = useContext(RecordingContext);
  if (!value) throw new Error("useRecording must be used within RecordingProvider");
  return value;
}
