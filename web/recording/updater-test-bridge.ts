// Test support: a bridge double whose updater answers checks in turn and plays a scripted download,
// step by step, with the events the native updater sends.
import { installFakeBridge, type FakeBridge } from "../platform/native/testing";
import { DOWNLOAD_PROGRESS_EVENT } from "./updater";

export const FOUND = {
  version: "0.2.0",
  currentVersion: "0.1.28",
  notes: "Faster uploads",
  date: "2026-01-02T00:00:00Z",
};

export type CheckAnswer = typeof FOUND | null | { fail: unknown };

/** A download step: an event to send, or a pause until the test calls `next`. */
export type DownloadStep = Record<string, unknown> | "pause";

export interface UpdaterBridge {
  bridge: FakeBridge;
  /** Answers of the coming checks, in order; the last one repeats. */
  checks: CheckAnswer[];
  /** Lets a paused check answer. */
  releaseCheck: () => void;
  holdChecks: boolean;
  /** The steps of every download; a thrown value after them fails it. */
  download: { steps: DownloadStep[]; failure?: unknown };
  /** Lets a paused download go on to its next pause or its end. */
  next: () => void;
}

export function installUpdaterBridge(): UpdaterBridge {
  const bridge = installFakeBridge({ commands: { "plugin:app|version": () => "0.1.28" } });
  let resume: () => void = () => undefined;
  let releaseCheck: () => void = () => undefined;
  const harness: UpdaterBridge = {
    bridge,
    checks: [null],
    holdChecks: false,
    releaseCheck: () => releaseCheck(),
    download: {
      steps: [{ event: "Started", data: { contentLength: 100 } }, { event: "Finished" }],
    },
    next: () => resume(),
  };
  bridge.handle("plugin:updater|check", async () => {
    if (harness.holdChecks) await new Promise<void>((resolve) => (releaseCheck = resolve));
    const answer = harness.checks.length > 1 ? harness.checks.shift() : harness.checks[0];
    if (answer && "fail" in answer) throw answer.fail;
    return answer ?? null;
  });
  bridge.handle("plugin:updater|download_and_install", async () => {
    for (const step of harness.download.steps) {
      if (step === "pause") await new Promise<void>((resolve) => (resume = resolve));
      else bridge.emit(DOWNLOAD_PROGRESS_EVENT, step);
    }
    if (harness.download.failure !== undefined) throw harness.download.failure;
    return null;
  });
  return harness;
}
