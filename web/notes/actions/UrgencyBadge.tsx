// The stored urgency word, untranslated and capitalised, in its colour (grey for any other word).
import { joinClassNames } from "../../platform/ui/classes";
import { urgencyStyle } from "./task-dates";

export function UrgencyBadge({ urgency }: { urgency: string }) {
  return (
    <span
      data-urgency={urgency}
      className={joinClassNames(
        "rounded-full px-2 py-0.5 text-[11px] font-medium capitalize",
        urgencyStyle(urgency).className,
      )}
    >
      {urgency}
    </span>
  );
}
