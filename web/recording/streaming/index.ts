// Live transcription through the streaming speech-to-text service. Nothing here opens a session:
// callers create one from `streamingSessionFactory` with an audio source.
import type { StreamingSessionOptions } from "./protocol";
import {
  StreamingTranscriptionSession,
  type StreamingDependencies,
  type StreamSocketConstructor,
} from "./session";
import { fetchStreamingToken } from "./token";

export {
  BEGIN_TIMEOUT_MS,
  buildUrl,
  FINALIZE_TIMEOUT_MS,
  isRetryableCloseCode,
  PRE_READY_QUEUE_CAP,
  STREAM_AUDIO_FORMATS,
  STREAM_CLOSE_CODES,
  STREAM_ENDPOINT,
  TAIL_FLUSH_MS,
  type StreamAudioFormat,
  type StreamAudioSource,
  type StreamEvent,
  type StreamingSessionOptions,
  type StreamState,
} from "./protocol";
export { BackendPcmAudioSource, PCM_FRAME_EVENT } from "./pcm-source";
export {
  StreamingTranscriptionSession,
  type StreamingDependencies,
  type StreamSocket,
  type StreamSocketConstructor,
} from "./session";
export { fetchStreamingToken };

export interface StreamingSessionFactory {
  create(options: StreamingSessionOptions): StreamingTranscriptionSession;
}

/** A factory whose sessions use `dependencies`: the page's WebSocket and token by default. */
export function createStreamingSessionFactory(
  dependencies: Partial<StreamingDependencies> = {},
): StreamingSessionFactory {
  return {
    create: (options) =>
      new StreamingTranscriptionSession(options, {
        WebSocket: dependencies.WebSocket ?? (globalThis.WebSocket as StreamSocketConstructor),
        fetchToken: dependencies.fetchToken ?? fetchStreamingToken,
      }),
  };
}

export const streamingSessionFactory = createStreamingSessionFactory();
