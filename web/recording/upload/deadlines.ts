// Deadlines of the upload's requests: an attempt that outlives its deadline is aborted with
// `RequestStalled`, and one that the network's return interrupts is aborted at once with
// `RequestInterrupted`.
import { PATCH_NO_PROGRESS_MIN_MS, PATCH_NO_PROGRESS_MS, TUS_CHUNK_BYTES } from "./constants";
import type { NetworkReturn } from "./network-return";

/** Whole seconds, as the log lines and error texts give a deadline. */
export const wholeSeconds = (ms: number) => Math.round(ms / 1000);

/** A request that got no answer within its deadline. */
export class RequestStalled extends Error {
  constructor(
    readonly label: string,
    readonly deadlineMs: number,
  ) {
    super(`Upload stalled: ${label} got no answer within ${wholeSeconds(deadlineMs)} s`);
    this.name = "RequestStalled";
  }
}

/** A request ended early because the network came back: the browser went online again or the
 *  machine woke from sleep. */
export class RequestInterrupted extends Error {
  constructor(readonly why: NetworkReturn) {
    super(`Upload interrupted: ${why === "online" ? "back online" : "woke from sleep"}`);
    this.name = "RequestInterrupted";
  }
}

/** How long a PATCH of `length` bytes may wait for the server to acknowledge them. */
export function patchNoProgressMs(length: number): number {
  const share = Math.ceil((PATCH_NO_PROGRESS_MS * length) / TUS_CHUNK_BYTES);
  return Math.max(PATCH_NO_PROGRESS_MIN_MS, share);
}

/** Runs `attempt` with a signal that aborts it after `deadlineMs` or when `interrupt` aborts.
 *  Once the signal has fired, the call throws its reason, whatever the attempt answered. */
export async function withDeadline<T>(
  label: string,
  deadlineMs: number,
  attempt: (signal: AbortSignal) => Promise<T>,
  interrupt?: AbortSignal,
): Promise<T> {
  if (interrupt?.aborted) throw interrupt.reason;
  const controller = new AbortController();
  const timer = setTimeout(
    () => controller.abort(new RequestStalled(label, deadlineMs)),
    deadlineMs,
  );
  const onInterrupt = () => controller.abort(interrupt?.reason);
  interrupt?.addEventListener("abort", onInterrupt);
  try {
    const result = await attempt(controller.signal);
    if (controller.signal.aborted) throw controller.signal.reason;
    return result;
  } catch (error) {
    throw controller.signal.aborted ? controller.signal.reason : error;
  } finally {
    clearTimeout(timer);
    interrupt?.removeEventListener("abort", onInterrupt);
  }
}

/** Waits `ms`; an abort of `interrupt` ends the wait at once with its reason. */
export function pause(ms: number, interrupt?: AbortSignal): Promise<void> {
  return new Promise((resolve, reject) => {
    if (interrupt?.aborted) {
      reject(interrupt.reason);
      return;
    }
    const onInterrupt = () => {
      clearTimeout(timer);
      reject(interrupt?.reason);
    };
    const timer = setTimeout(() => {
      interrupt?.removeEventListener("abort", onInterrupt);
      resolve();
    }, ms);
    interrupt?.addEventListener("abort", onInterrupt, { once: true });
  });
}
