// An animation loop with at most one pending frame: each frame runs one step and asks for the
// next one only while the step says so.

/** The source of animation frames: the browser's by default, a manual one in tests. */
export interface FrameClock {
  request(callback: () => void): number;
  cancel(handle: number): void;
}

export const browserFrames: FrameClock = {
  request: (callback) => requestAnimationFrame(callback),
  cancel: (handle) => cancelAnimationFrame(handle),
};

export class FrameLoop {
  private handle: number | null = null;

  /** `step` runs once per frame and answers whether to go on; `drawn` follows every step. */
  constructor(
    private readonly frames: FrameClock,
    private readonly step: () => boolean,
    private readonly drawn: () => void,
  ) {}

  get running(): boolean {
    return this.handle !== null;
  }

  start(): void {
    if (this.handle === null) this.handle = this.frames.request(this.frame);
  }

  cancel(): void {
    if (this.handle === null) return;
    this.frames.cancel(this.handle);
    this.handle = null;
  }

  private readonly frame = () => {
    this.handle = null;
    if (this.step()) this.start();
    this.drawn();
  };
}
