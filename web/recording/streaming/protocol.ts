// The streaming speech-to-text service as the session speaks to it: audio formats, close codes,
// the session's defaults, its states and events, and the socket address.
import { STREAM_ENDPOINT } from "../../platform/service";

export { STREAM_ENDPOINT };

export const STREAM_AUDIO_FORMATS = {
  "pcm16-16k": { encoding: "pcm_s16le", sampleRate: 16000 },
} as const;

export type StreamAudioFormat = keyof typeof STREAM_AUDIO_FORMATS;

/** Codes of the socket's close and of the service's Error message that no new session mends. */
export const STREAM_CLOSE_CODES = {
  NORMAL: 1000,
  UNAUTHORIZED: 1008,
  INVALID_MESSAGE: 3006,
  AUDIO_RATE: 3007,
} as const;

const FINAL_CODES: ReadonlySet<number> = new Set(Object.values(STREAM_CLOSE_CODES));

export function isRetryableCloseCode(code: number): boolean {
  return !FINAL_CODES.has(code);
}

export const PRE_READY_QUEUE_CAP = 20;
export const BEGIN_TIMEOUT_MS = 12000;
export const TAIL_FLUSH_MS = 250;
export const FINALIZE_TIMEOUT_MS = 15000;

/** The speech model that formats its turns itself. */
const SELF_FORMATTING_MODEL = "universal-3-5-pro";

export type StreamState =
  "idle" | "connecting" | "ready" | "streaming" | "finalizing" | "closed" | "error";

export type StreamEvent =
  | { kind: "state"; state: StreamState }
  | { kind: "partial"; text: string }
  | { kind: "segment"; text: string }
  | { kind: "error"; error: Error; retryable: boolean };

/** Where a session's audio comes from: frames of bytes in the source's `format`. */
export interface StreamAudioSource {
  readonly format: StreamAudioFormat;
  /** The kind of source ("mic"), for the log. */
  readonly source: string;
  onFrame(receiver: (frame: Uint8Array) => void): void;
  start(): Promise<void>;
  stop(): Promise<void>;
  pause?(): void;
  resume?(): void;
}

export interface StreamingSessionOptions {
  source: StreamAudioSource;
  /** Used when not blank; otherwise a token is fetched. */
  token?: string;
  endpoint?: string;
  speechModel?: string;
  languageCodes?: string[];
  tailFlushMs?: number;
  finalizeTimeoutMs?: number;
  preReadyQueueCap?: number;
}

export type StreamUrlOptions = Pick<
  StreamingSessionOptions,
  "endpoint" | "speechModel" | "languageCodes"
> & { format: StreamAudioFormat };

/** The socket address for `token`: the endpoint with the query the service reads. */
export function buildUrl(options: StreamUrlOptions, token: string): string {
  const base = (options.endpoint ?? STREAM_ENDPOINT).replace(/\/+$/, "");
  const format = STREAM_AUDIO_FORMATS[options.format];
  const query = new URLSearchParams();
  query.set("encoding", format.encoding);
  query.set("token", token);
  query.set("sample_rate", String(format.sampleRate));
  if (options.speechModel) query.set("speech_model", options.speechModel);
  if (options.speechModel !== SELF_FORMATTING_MODEL) query.set("format_turns", "true");
  const languages = (options.languageCodes ?? []).filter((code) => code.trim() !== "");
  if (languages.length > 0) query.set("language_codes", JSON.stringify(languages));
  return `${base}?${query.toString()}`;
}
