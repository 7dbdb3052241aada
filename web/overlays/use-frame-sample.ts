import { useEffect, useEffectEvent, useState } from "react";

export interface FrameSample {
  /** The last frame: the loop stops here. */
  finished: boolean;
}

/** Renders with a fresh `sample()` on every animation frame until one is finished, then calls
 *  `onFinished`. The loop also stops when the component unmounts. */
export function useFrameSample<T extends FrameSample>(sample: () => T, onFinished: () => void): T {
  const [current, setCurrent] = useState(sample);
  const takeSample = useEffectEvent(sample);
  const finish = useEffectEvent(onFinished);
  const { finished } = current;

  useEffect(() => {
    if (finished) {
      finish();
      return;
    }
    let frame = requestAnimationFrame(function tick() {
      const next = takeSample();
      setCurrent(next);
      if (!next.finished) frame = requestAnimationFrame(tick);
    });
    return () => cancelAnimationFrame(frame);
  }, [finished]);

  return current;
}
