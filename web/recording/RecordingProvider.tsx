// The main window's recording controller: the phase of the current take, its elapsed time, the
// linked meeting and the overlay's visibility; it drives the engine's commands, keeps the tray's
// item in step and hands each finished take to the upload queue.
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
import {
  AUTO_STOP_COUNTDOWN_MS,
  hideAutoStopToast,
  showAutoStopToast,
  type AutoStopReason,
  type PendingAutoStop,
} from "./overlay-launchers";
import {
  discardRecordingCommand,
  pauseRecordingCommand,
  resumeRecordingCommand,
  setTrayRecording,
  startRecordingCommand,
  stopRecordingCommand,
  type RecordingResult,
} from "./recording-commands";
import { cleanupOrphanedRecordings, describeUploadError } from "./pending-recordings";
import type { UploadItem } from "./upload-item";
import {
  addUpload,
  discardUpload,
  retryUpload,
  runUpload,
  saveUploadForLater,
  type UploadQueue,
} from "./upload-pipeline";

export type RecordingPhase = "idle" | "recording" | "paused" | "error";

export const MICROPHONE_ERROR =
  "Could not access microphone. Please check System Settings → Privacy & Security → Microphone.";
/** Raised for a stop whose result names no file or an empty one. */
const EMPTY_STOP_RESULT = "Recording is empty.";
const TICK_MS = 250;

export interface RecordingContextValue {
  phase: RecordingPhase;
  /** Whole seconds recorded in the current take, pauses excluded. */
  elapsed: number;
  overlayVisible: boolean;
  errorMessage: string;
  selectedEvent: CalendarEvent | null;
  uploads: UploadItem[];
  /** The running auto-stop countdown, or null. */
  pendingAutoStop: PendingAutoStop | null;
  openOverlay: () => void;
  openOverlayWithEvent: (event: CalendarEvent) => void;
  closeOverlay: () => void;
  setSelectedEvent: (event: CalendarEvent | null) => void;
  startRecording: () => Promise<boolean>;
  pauseRecording: () => Promise<void>;
  resumeRecording: () => Promise<void>;
  handleStopAndUpload: () => Promise<boolean>;
  discardRecording: () => Promise<void>;
  resetToIdle: () => void;
  /** Starts the countdown to a stop, unless one runs or no take runs. */
  requestAutoStop: (reason: AutoStopReason) => void;
  cancelAutoStop: () => void;
  retryUpload: (id: string) => Promise<void>;
  discardUpload: (id: string) => void;
  saveUploadForLater: (id: string) => void;
}

const RecordingContext = createContext<RecordingContextValue | null>(null);

export function isTakeRunning(phase: RecordingPhase): boolean {
  return phase === "recording" || phase === "paused";
}

function usableResult(result: RecordingResult | null | undefined): result is RecordingResult {
  return !!result && !!result.filePath && result.fileSize !== 0;
}

export function RecordingProvider({ children }: { children: ReactNode }) {
  const [phase, setPhaseState] = useState<RecordingPhase>("idle");
  const [elapsed, setElapsed] = useState(0);
  const [overlayVisible, setOverlayVisible] = useState(false);
  const [errorMessage, setErrorMessage] = useState("");
  const [selectedEvent, setSelectedEventState] = useState<CalendarEvent | null>(null);
  const [uploads, setUploads] = useState<UploadItem[]>([]);
  const [pendingAutoStop, setPendingAutoStop] = useState<PendingAutoStop | null>(null);

  const userId = useAuth().user?.id ?? null;

  const phaseRef = useRef(phase);
  const selectedEventRef = useRef(selectedEvent);
  const uploadsRef = useRef(uploads);
  const take = useRef({ startedAt: 0, pausedTotal: 0, pauseStartedAt: 0 });
  const ticker = useRef<ReturnType<typeof setInterval>>(undefined);
  const autoStopTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  /** The start-up discard and sweep, which a start waits for. */
  const startup = useRef<Promise<unknown>>(Promise.resolve());

  const cancelAutoStop = useCallback(() => {
    clearTimeout(autoStopTimer.current);
    autoStopTimer.current = undefined;
    setPendingAutoStop(null);
    void hideAutoStopToast();
  }, []);

  const setPhase = useCallback(
    (next: RecordingPhase) => {
      phaseRef.current = next;
      setPhaseState(next);
      // A countdown ends with the take it was counting down.
      if (!isTakeRunning(next) && autoStopTimer.current !== undefined) cancelAutoStop();
    },
    [cancelAutoStop],
  );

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
  }, [stopTicker]);

  const clearTake = useCallback(() => {
    setElapsed(0);
    setSelectedEvent(null);
    setPhase("idle");
    setOverlayVisible(false);
  }, [setPhase, setSelectedEvent]);

  useEffect(() => {
    startup.current = Promise.all([
      discardRecordingCommand().catch(() => undefined),
      cleanupOrphanedRecordings().catch((error: unknown) =>
        console.error("[recording] orphan scan failed:", error),
      ),
    ]);
    return () => {
      stopTicker();
      clearTimeout(autoStopTimer.current);
    };
  }, [stopTicker]);

  useEffect(() => {
    setTrayRecording(isTakeRunning(phase)).catch(() => undefined);
  }, [phase]);

  const startRecording = useCallback(async () => {
    setErrorMessage("");
    // A take started at once must not meet the start-up discard or sweep, which would delete it.
    await startup.current;
    await discardRecordingCommand().catch(() => undefined);
    try {
      await startRecordingCommand();
    } catch (error) {
      console.error("Failed to start recording:", error);
      setErrorMessage(typeof error === "string" ? error : MICROPHONE_ERROR);
      setPhase("error");
      setOverlayVisible(true);
      return false;
    }
    take.current = { startedAt: Date.now(), pausedTotal: 0, pauseStartedAt: 0 };
    setElapsed(0);
    startTicker();
    setPhase("recording");
    setOverlayVisible(true);
    return true;
  }, [setPhase, startTicker]);

  const pauseRecording = useCallback(async () => {
    try {
      await pauseRecordingCommand();
    } catch (error) {
      console.error("Pause failed:", error);
      return;
    }
    stopTicker();
    take.current.pauseStartedAt = Date.now();
    setPhase("paused");
  }, [setPhase, stopTicker]);

  const resumeRecording = useCallback(async () => {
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
  }, [setPhase, startTicker]);

  const handleStopAndUpload = useCallback(async () => {
    stopTicker();
    const linkedEvent = selectedEventRef.current;
    let result: RecordingResult;
    try {
      result = await stopRecordingCommand();
      if (!usableResult(result)) throw new Error(EMPTY_STOP_RESULT);
    } catch (error) {
      setErrorMessage(describeUploadError(error, "stop-upload"));
      setPhase("error");
      return false;
    }
    const startedAt = take.current.startedAt || Date.now() - Math.round(result.durationSec * 1000);
    const item: UploadItem = {
      id: crypto.randomUUID(),
      filePath: result.filePath,
      durationSec: result.durationSec,
      fileSize: result.fileSize,
      sampleRate: result.sampleRate,
      recordingStartedAt: startedAt,
      userId,
      status: "uploading",
      progressLabel: "Compressing audio…",
      progressFraction: 0,
      markers: [],
      markersSaved: false,
      ...(linkedEvent ? { linkedEventId: linkedEvent.id } : {}),
    };
    addUpload(queue, item);
    clearTake();
    void runUpload(queue, item.id);
    return true;
  }, [clearTake, queue, setPhase, stopTicker, userId]);

  const discardRecording = useCallback(async () => {
    stopTicker();
    await discardRecordingCommand().catch(() => undefined);
    clearTake();
  }, [clearTake, stopTicker]);

  const resetToIdle = useCallback(() => {
    setPhase("idle");
    setElapsed(0);
    setErrorMessage("");
  }, [setPhase]);

  const requestAutoStop = useCallback(
    (reason: AutoStopReason) => {
      if (!isTakeRunning(phaseRef.current) || autoStopTimer.current !== undefined) return;
      const pending: PendingAutoStop = { reason, fireAt: Date.now() + AUTO_STOP_COUNTDOWN_MS };
      setPendingAutoStop(pending);
      void showAutoStopToast(pending);
      autoStopTimer.current = setTimeout(() => {
        autoStopTimer.current = undefined;
        setPendingAutoStop(null);
        void hideAutoStopToast();
        void handleStopAndUpload();
      }, AUTO_STOP_COUNTDOWN_MS);
    },
    [handleStopAndUpload],
  );

  const value = useMemo<RecordingContextValue>(
    () => ({
      phase,
      elapsed,
      overlayVisible,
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
      setSelectedEvent,
      startRecording,
      pauseRecording,
      resumeRecording,
      handleStopAndUpload,
      discardRecording,
      resetToIdle,
      requestAutoStop,
      cancelAutoStop,
      retryUpload: (id) => retryUpload(queue, id),
      discardUpload: (id) => discardUpload(queue, id),
      saveUploadForLater: (id) => saveUploadForLater(queue, id),
    }),
    [
      queue,
      phase,
      elapsed,
      overlayVisible,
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
      requestAutoStop,
      cancelAutoStop,
    ],
  );
  return <RecordingContext.Provider value={value}>{children}</RecordingContext.Provider>;
}

export function useRecording(): RecordingContextValue {
  const value = useContext(RecordingContext);
  if (!value) throw new Error("useRecording must be used within RecordingProvider");
  return value;
}
