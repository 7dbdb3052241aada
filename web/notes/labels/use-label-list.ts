// The label list a dialog reads when it opens (with a spinner meanwhile) and may read again. A
// failed read leaves an empty list and goes to `onError`; an answer after unmounting is dropped.
import { useCallback, useEffect, useEffectEvent, useState } from "react";
import { labelService, type Label } from "./label-service";

export function useLabelList(onError?: (error: unknown) => void) {
  const [labels, setLabels] = useState<Label[]>([]);
  const [loading, setLoading] = useState(true);
  const [reads, setReads] = useState(0);
  const reportError = useEffectEvent((error: unknown) => onError?.(error));

  useEffect(() => {
    let current = true;
    labelService.list().then(
      (list) => {
        if (!current) return;
        setLabels(list);
        setLoading(false);
      },
      (error: unknown) => {
        if (!current) return;
        setLabels([]);
        setLoading(false);
        reportError(error);
      },
    );
    return () => {
      current = false;
    };
  }, [reads]);

  const reload = useCallback(() => setReads((count) => count + 1), []);
  return { labels, setLabels, loading, reload };
}
