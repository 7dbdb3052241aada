// The crop dialog's numbers: time labels, the waveform's bars, and where a pointer on the track
// lands (the track is inset by half a handle on each side).

export const CROP_MIN_SPAN_SEC = 1;
export const CROP_HANDLE_WIDTH_PX = 14;
export const CROP_GRAB_DISTANCE_PX = 28;
export const WAVEFORM_BARS = 100;
const HANDLE_INSET_PX = CROP_HANDLE_WIDTH_PX / 2;

/** Minutes and two-digit seconds ("1:05"), with hours in front from one hour on ("1:01:05"). */
export function formatCropTime(seconds: number): string {
  const whole = Math.max(0, Math.round(seconds));
  const hours = Math.floor(whole / 3600);
  const minutes = Math.floor((whole % 3600) / 60);
  const secs = String(whole % 60).padStart(2, "0");
  if (hours > 0) return `${hours}:${String(minutes).padStart(2, "0")}:${secs}`;
  return `${minutes}:${secs}`;
}

const usableWidth = (trackWidth: number) => Math.max(1, trackWidth - CROP_HANDLE_WIDTH_PX);

/** The x position of time `t` from the track's left edge. */
export function cropTimeToX(t: number, duration: number, trackWidth: number): number {
  return HANDLE_INSET_PX + (t / duration) * usableWidth(trackWidth);
}

/** The time at x pixels from the track's left edge. */
export function cropXToTime(x: number, duration: number, trackWidth: number): number {
  const usable = usableWidth(trackWidth);
  return (Math.min(Math.max(x - HANDLE_INSET_PX, 0), usable) / usable) * duration;
}

export type CropDragTarget = "start" | "end" | "playhead";

export interface CropSelection {
  start: number;
  end: number;
  duration: number;
}

/** What a pointer at x grabs: the nearer handle within 28 px (start on a tie), else the playhead. */
export function pickCropDragTarget(
  x: number,
  { start, end, duration }: CropSelection,
  trackWidth: number,
): CropDragTarget {
  const toStart = Math.abs(x - cropTimeToX(start, duration, trackWidth));
  const toEnd = Math.abs(x - cropTimeToX(end, duration, trackWidth));
  if (Math.min(toStart, toEnd) > CROP_GRAB_DISTANCE_PX) return "playhead";
  return toStart <= toEnd ? "start" : "end";
}

/** The start handle at time t: at least 0, and 1 s before the end (0 on a clip under 1 s). */
export function dragCropStart(t: number, { end }: CropSelection): number {
  return Math.max(0, Math.min(t, end - CROP_MIN_SPAN_SEC));
}

/** The end handle at time t: 1 s after the start, never past the clip's length. */
export function dragCropEnd(t: number, { start, duration }: CropSelection): number {
  return Math.min(duration, Math.max(t, start + CROP_MIN_SPAN_SEC));
}

/** Decodes audio bytes into channels of samples. */
export type AudioDecoder = (
  data: ArrayBuffer,
) => Promise<{ getChannelData(channel: number): Float32Array }>;

/** The web view's decoder; its context is closed after use. */
export const webAudioDecoder: AudioDecoder = async (data) => {
  const context = new AudioContext();
  try {
    return await context.decodeAudioData(data);
  } finally {
    void context.close();
  }
};

const FLAT_BAR = 0.25;
const SAMPLES_PER_BAR = 40;
const REFERENCE_RANK = 95;
const HEIGHT_EXPONENT = 0.65;

/** Bar heights from first-channel samples: each bar's peak over about 40 samples, scaled by the
 *  96th-smallest peak and shaped by the power 0.65. */
export function waveformPeaksFromSamples(samples: Float32Array): number[] {
  const block = Math.max(1, Math.floor(samples.length / WAVEFORM_BARS));
  const peaks = Array.from({ length: WAVEFORM_BARS }, (_, bar) => {
    const from = bar * block;
    const to = Math.min(from + block, samples.length);
    const stride = Math.max(1, Math.floor((to - from) / SAMPLES_PER_BAR));
    let peak = 0;
    for (let i = from; i < to; i += stride) peak = Math.max(peak, Math.abs(samples[i]));
    return peak;
  });
  const reference = Math.max([...peaks].sort((a, b) => a - b)[REFERENCE_RANK], 0.000001);
  return peaks.map((peak) => Math.min(peak / reference, 1) ** HEIGHT_EXPONENT);
}

/** `WAVEFORM_BARS` heights from 0 to 1 for an audio file; every bar 0.25 when it cannot be
 *  decoded. The input stays intact. */
export async function computeWaveformPeaks(
  bytes: Uint8Array,
  decode: AudioDecoder = webAudioDecoder,
): Promise<number[]> {
  try {
    const decoded = await decode(bytes.slice().buffer);
    return waveformPeaksFromSamples(decoded.getChannelData(0));
  } catch {
    return Array<number>(WAVEFORM_BARS).fill(FLAT_BAR);
  }
}
