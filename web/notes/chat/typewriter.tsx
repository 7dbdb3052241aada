// An answer still being written, shown as if typed: the text grows a few characters per screen
// frame, faster the more is waiting, with a pulsing cursor; once complete it shows whole.
import { useEffect, useRef, useState } from "react";
import { MarkdownContent } from "./markdown";

/** Animation frames and their time; tests pass a fake one. */
export interface FrameClock {
  now(): number;
  request(callback: () => void): number;
  cancel(handle: number): void;
}

export const browserFrameClock: FrameClock = {
  now: () => performance.now(),
  request: (callback) => requestAnimationFrame(callback),
  cancel: (handle) => cancelAnimationFrame(handle),
};

const MIN_CHARS_PER_SECOND = 80;
const MAX_CHARS_PER_SECOND = 600;
const EXTRA_CHARS_PER_SECOND_PER_WAITING = 6;

/** How many characters one frame of `elapsedMs` reveals while `waiting` characters wait. */
export function typewriterStep(waiting: number, elapsedMs: number): number {
  const speed = Math.min(
    MAX_CHARS_PER_SECOND,
    MIN_CHARS_PER_SECOND + EXTRA_CHARS_PER_SECOND_PER_WAITING * waiting,
  );
  return Math.max(1, Math.round((speed * elapsedMs) / 1000));
}

export function useTypewriterText(
  full: string,
  streaming: boolean,
  clock: FrameClock = browserFrameClock,
): string {
  const [shown, setShown] = useState(() => (streaming ? "" : full));
  const fullRef = useRef(full);
  const shownLength = useRef(shown.length);

  useEffect(() => {
    fullRef.current = full;
    if (!streaming) shownLength.current = full.length;
  }, [full, streaming]);

  useEffect(() => {
    if (!streaming) return;
    if (shownLength.current > fullRef.current.length) shownLength.current = 0;
    let last = clock.now();
    let handle = clock.request(function frame() {
      const now = clock.now();
      const elapsed = now - last;
      last = now;
      const target = fullRef.current;
      const waiting = target.length - shownLength.current;
      if (waiting > 0) {
        const next = Math.min(
          target.length,
          shownLength.current + typewriterStep(waiting, elapsed),
        );
        shownLength.current = next;
        setShown(target.slice(0, next));
      }
      handle = clock.request(frame);
    });
    return () => clock.cancel(handle);
  }, [streaming, clock]);

  return streaming ? shown : full;
}

export function StreamingMarkdown({
  content,
  isStreaming,
  clock,
}: {
  content?: string | null;
  isStreaming: boolean;
  clock?: FrameClock;
}) {
  const paced = useTypewriterText(content ?? "", isStreaming, clock);
  if (!isStreaming) return <MarkdownContent content={content} />;
  return (
    <div data-streaming="">
      <MarkdownContent content={paced} />
      <span
        aria-hidden="true"
        className="inline-block h-[18px] w-1.5 animate-pulse rounded-sm bg-foreground-secondary align-middle"
      />
    </div>
  );
}
