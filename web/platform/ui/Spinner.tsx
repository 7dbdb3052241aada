// Waiting indicators: the full-window one of the route guards and the one inside the content area.
import { LoaderCircle } from "lucide-react";

export function FullWindowSpinner() {
  return (
    <div
      className="flex h-screen w-full items-center justify-center bg-background"
      role="status"
      aria-label="Loading"
    >
      <LoaderCircle
        size={32}
        className="animate-spin text-foreground-secondary"
        aria-hidden="true"
      />
    </div>
  );
}

export function ContentSpinner() {
  return (
    <div
      className="flex h-full w-full items-center justify-center py-16"
      role="status"
      aria-label="Loading"
    >
      <LoaderCircle
        size={24}
        className="animate-spin text-foreground-secondary"
        aria-hidden="true"
      />
    </div>
  );
}
