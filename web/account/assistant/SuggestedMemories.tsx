// The activity page's suggested memories: the ones to decide, with Add and Dismiss, and the ones
// already added.
import { Check, LoaderCircle, RefreshCw, X } from "lucide-react";
import { buttonClass } from "../../platform/ui/classes";
import { IconButton } from "../../platform/ui/IconButton";
import { splitCandidates } from "./activity-page-state";
import type { ActivityPageModel } from "./use-activity-page";

export function SuggestedMemories({ page }: { page: ActivityPageModel }) {
  const { suggested, added } = splitCandidates(page.candidates);
  return (
    <>
      <section aria-labelledby="suggested-memories" className="flex flex-col gap-2">
        <div className="flex items-center gap-2">
          <h2 id="suggested-memories" className="text-sm font-semibold">
            Suggested memories
          </h2>
          <IconButton
            label="Refresh"
            icon={RefreshCw}
            size={14}
            onClick={() => void page.refresh()}
          />
        </div>
        {suggested.length === 0 ? (
          <p className="text-sm text-foreground-secondary">
            No suggestions yet. Use your Mac normally, then tap “Find memories”.
          </p>
        ) : (
          <ul className="flex flex-col gap-2">
            {suggested.map((candidate) => {
              const busy = page.busyCandidate === candidate.id;
              return (
                <li
                  key={candidate.id}
                  className="flex flex-wrap items-center gap-2 rounded-xl border border-border bg-card p-3"
                >
                  <p className="min-w-0 flex-1 basis-48 text-sm">{candidate.text}</p>
                  <div className="flex shrink-0 gap-2">
                    <button
                      type="button"
                      className={buttonClass({ size: "sm" })}
                      disabled={busy}
                      onClick={() => void page.addCandidate(candidate)}
                    >
                      {busy ? (
                        <LoaderCircle size={14} className="animate-spin" aria-hidden="true" />
                      ) : (
                        <Check size={14} aria-hidden="true" />
                      )}
                      Add
                    </button>
                    <button
                      type="button"
                      className={buttonClass({ variant: "ghost", size: "sm" })}
                      disabled={busy}
                      onClick={() => void page.dismissCandidate(candidate)}
                    >
                      <X size={14} aria-hidden="true" />
                      Dismiss
                    </button>
                  </div>
                </li>
              );
            })}
          </ul>
        )}
      </section>
      {added.length > 0 && (
        <section aria-labelledby="added-memories" className="flex flex-col gap-2">
          <h2 id="added-memories" className="text-sm font-semibold">
            Added to memory
          </h2>
          <ul className="flex flex-col gap-1">
            {added.map((candidate) => (
              <li key={candidate.id} className="flex items-start gap-2 text-sm">
                <Check size={16} className="mt-0.5 shrink-0 text-success" aria-hidden="true" />
                {candidate.text}
              </li>
            ))}
          </ul>
        </section>
      )}
    </>
  );
}
