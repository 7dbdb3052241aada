// Where the current take stands.
export type RecordingPhase = "idle" | "recording" | "paused" | "error";

/** True while a take runs, paused or not. */
export function isTakeRunning(phase: RecordingPhase): boolean {
  return phase === "recording" || phase === "paused";
}
