// The line under a chat message that failed: what went wrong and a button that tries again.
import { AlertTriangle, RefreshCw } from "lucide-react";

export function ChatFailure({
  text,
  retryLabel,
  busy,
  onRetry,
}: {
  text: string;
  retryLabel: string;
  busy: boolean;
  onRetry: () => void;
}) {
  return (
    <div className="mt-1 flex items-center gap-1.5 text-xs">
      <AlertTriangle size={12} aria-hidden="true" />
      <em>{text}</em>
      <button
        type="button"
        disabled={busy}
        className="inline-flex items-center gap-1 rounded px-1.5 py-0.5 hover:bg-background-tertiary disabled:opacity-45"
        onClick={onRetry}
      >
        <RefreshCw size={11} aria-hidden="true" />
        {retryLabel}
      </button>
    </div>
  );
}
