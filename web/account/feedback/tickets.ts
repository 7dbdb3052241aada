// How the tickets page shows a ticket: its status and category chips and its age.
import type { TFunction } from "i18next";
import {
  Bug,
  CircleCheck,
  CircleDashed,
  CircleHelp,
  CircleX,
  Clock,
  MessageSquare,
  type LucideIcon,
} from "lucide-react";

export interface Chip {
  /** Translation key. */
  label: string;
  icon: LucideIcon;
  /** Text and background colours. */
  className: string;
}

export const TICKET_STATUSES: Record<string, Chip> = {
  open: { label: "Open", icon: CircleDashed, className: "velka-badge--warning" },
  in_progress: { label: "In Progress", icon: Clock, className: "velka-badge--info" },
  resolved: { label: "Resolved", icon: CircleCheck, className: "velka-badge--success" },
  closed: {
    label: "Closed",
    icon: CircleX,
    className: "bg-background-tertiary text-foreground-tertiary",
  },
};

export const TICKET_CATEGORIES: Record<string, Chip> = {
  feedback: { label: "Feedback", icon: MessageSquare, className: "" },
  bug: { label: "Bug", icon: Bug, className: "" },
  help: { label: "Help", icon: CircleHelp, className: "" },
};

/** A status's chip; any other value shows as "open". */
export const ticketStatus = (status: string): Chip =>
  Object.hasOwn(TICKET_STATUSES, status) ? TICKET_STATUSES[status] : TICKET_STATUSES.open;

/** A category's chip; any other value shows as "feedback". */
export const ticketCategory = (category: string): Chip =>
  Object.hasOwn(TICKET_CATEGORIES, category)
    ? TICKET_CATEGORIES[category]
    : TICKET_CATEGORIES.feedback;

const MINUTE_MS = 60_000;
const HOUR_MS = 3_600_000;
const DAY_MS = 86_400_000;

/** "just now", "{{count}}m ago", "{{count}}h ago", "{{count}}d ago", else month and day (and the
 *  year when it is not this year's) in the user's locale. */
export function formatTicketTime(
  createdAt: string,
  t: TFunction,
  locale?: string,
  now: Date = new Date(),
): string {
  const created = new Date(createdAt);
  const elapsed = now.getTime() - created.getTime();
  const minutes = Math.floor(elapsed / MINUTE_MS);
  const hours = Math.floor(elapsed / HOUR_MS);
  const days = Math.floor(elapsed / DAY_MS);
  if (minutes < 1) return t("just now");
  if (minutes < 60) return t("{{count}}m ago", { count: minutes });
  if (hours < 24) return t("{{count}}h ago", { count: hours });
  if (days < 7) return t("{{count}}d ago", { count: days });
  return created.toLocaleDateString(locale, {
    month: "short",
    day: "numeric",
    ...(created.getFullYear() === now.getFullYear() ? {} : { year: "numeric" }),
  });
}
