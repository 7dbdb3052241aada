// The toast pages' input, read once from the query string of their address.
import { INFO_TOAST_DEFAULT_MS, INFO_TOAST_MIN_MS } from "../platform/windows/overlay-sizes";

/** The script's numeric conversion of a query value; empty, non-numeric, infinite or zero
 *  values count as absent. */
export function readQueryNumber(value: string | null): number | null {
  if (value === null) return null;
  const number = Number(value);
  return Number.isFinite(number) && number !== 0 ? number : null;
}

function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

export interface MeetingToastParams {
  eventId: string;
  /** Null: show the translated "Upcoming meeting". */
  title: string | null;
  start: string;
  join: string;
  durationMs: number;
}

export function meetingToastParams(query: URLSearchParams): MeetingToastParams {
  return {
    eventId: query.get("eventId") ?? "",
    title: query.get("title") || null,
    start: query.get("start") ?? "",
    join: query.get("join") ?? "",
    durationMs: clamp(readQueryNumber(query.get("durationMs")) ?? 10_000, 3_000, 600_000),
  };
}

export interface AutoStopToastParams {
  reason: string;
  /** When the recording stops, in milliseconds since 1970. */
  fireAt: number;
  /** The whole countdown, for the progress bar. */
  durationMs: number;
}

export function autoStopToastParams(query: URLSearchParams, now: number): AutoStopToastParams {
  const fireAt = readQueryNumber(query.get("fireAt")) ?? now + 10_000;
  return {
    reason: query.get("reason") || "meeting-ended",
    fireAt,
    durationMs: Math.max(1_000, readQueryNumber(query.get("durationMs")) ?? fireAt - now),
  };
}

export interface InfoToastParams {
  /** Null: the untranslated "Velka". */
  title: string | null;
  body: string;
  durationMs: number;
}

export function infoToastParams(query: URLSearchParams): InfoToastParams {
  return {
    title: query.get("title") || null,
    body: query.get("body") ?? "",
    durationMs: Math.max(
      INFO_TOAST_MIN_MS,
      readQueryNumber(query.get("durationMs")) ?? INFO_TOAST_DEFAULT_MS,
    ),
  };
}
