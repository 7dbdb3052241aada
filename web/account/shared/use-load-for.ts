// Loads once a key (the signed-in user) is known, and again when it changes; an answer that
// arrives after the key changed or the page left is dropped.
import { useEffect, useEffectEvent } from "react";

export function useLoadFor<K, T>(
  key: K | null | undefined,
  load: () => Promise<T>,
  apply: (answer: T) => void,
): void {
  const applyAnswer = useEffectEvent(apply);
  const start = useEffectEvent(load);
  useEffect(() => {
    if (key === null || key === undefined) return;
    let current = true;
    void start().then((answer) => {
      if (current) applyAnswer(answer);
    });
    return () => {
      current = false;
    };
  }, [key]);
}
