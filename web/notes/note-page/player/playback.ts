// The audio player's numbers: its speeds, its time labels and where a skip lands.

export const PLAYBACK_SPEEDS = [0.5, 0.75, 1, 1.25, 1.5, 2] as const;
export const SKIP_STEP_SEC = 15;
/** Where a length probe moves an element whose stream does not tell its length. */
export const LENGTH_PROBE_POSITION_SEC = 1e10;

/** Minutes and seconds ("01:05"), or unpadded hours first from one hour on ("1:02:05"). */
export function formatPlaybackTime(seconds: number): string {
  const whole = Math.max(0, Math.floor(Number.isFinite(seconds) ? seconds : 0));
  const hours = Math.floor(whole / 3600);
  const pad = (value: number) => String(value).padStart(2, "0");
  const minutesAndSeconds = `${pad(Math.floor((whole % 3600) / 60))}:${pad(whole % 60)}`;
  return hours > 0 ? `${hours}:${minutesAndSeconds}` : minutesAndSeconds;
}

/** The speed after `rate`, wrapping from 2 to 0.5; a rate not in the list goes to 0.5. */
export function nextPlaybackSpeed(rate: number): number {
  const index = PLAYBACK_SPEEDS.indexOf(rate as (typeof PLAYBACK_SPEEDS)[number]);
  return PLAYBACK_SPEEDS[(index + 1) % PLAYBACK_SPEEDS.length];
}

/** A length that counts as known: finite and above 0. */
export function knownLength(seconds: number | null | undefined): number | null {
  return typeof seconds === "number" && Number.isFinite(seconds) && seconds > 0 ? seconds : null;
}

/** The position after skipping by `step`: never below 0, nor past a known length (0 = unknown). */
export function skipPosition(position: number, step: number, length: number): number {
  const moved = Math.max(0, position + step);
  return length > 0 ? Math.min(moved, length) : moved;
}
