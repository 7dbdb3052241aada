// "/tickets": the user's support tickets, newest first, with their status and age.
import { Image, LoaderCircle, Plus, RefreshCw } from "lucide-react";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { useNavigate } from "react-router";
import { buttonClass, joinClassNames } from "../../platform/ui/classes";
import { IconButton } from "../../platform/ui/IconButton";
import { ErrorBanner, HistoryBackButton } from "../shared/page-parts";
import { SubpageFrame } from "../shared/SubpageHeader";
import { feedbackService, type SupportTicket } from "./feedback-service";
import { formatTicketTime, ticketCategory, ticketStatus, type Chip } from "./tickets";

export const FEEDBACK_PATH = "/feedback";
const CARD_STAGGER_MS = 30;

function ChipLabel({ chip, className }: { chip: Chip; className?: string }) {
  const { t } = useTranslation();
  const Icon = chip.icon;
  return (
    <span className={joinClassNames("velka-badge gap-1", chip.className, className)}>
      <Icon size={12} aria-hidden="true" />
      {t(chip.label)}
    </span>
  );
}

function TicketCard({ ticket, index }: { ticket: SupportTicket; index: number }) {
  const { t, i18n } = useTranslation();
  const screenshots = ticket.screenshot_paths?.length ?? 0;
  return (
    <li
      className="animate-fade-in-up velka-card flex flex-col gap-2 [animation-fill-mode:both]"
      style={{ animationDelay: `${index * CARD_STAGGER_MS}ms` }}
    >
      <div className="flex flex-wrap items-center gap-2">
        <ChipLabel chip={ticketCategory(ticket.category)} />
        <ChipLabel chip={ticketStatus(ticket.status)} />
      </div>
      <p className="line-clamp-2 text-sm font-semibold">{ticket.subject}</p>
      <p className="line-clamp-2 text-xs text-foreground-secondary">{ticket.message}</p>
      <div className="flex items-center gap-3 text-xs text-foreground-tertiary">
        <span>{formatTicketTime(ticket.created_at, t, i18n.language)}</span>
        {screenshots > 0 && (
          <span className="inline-flex items-center gap-1">
            <Image size={12} aria-label={t("Screenshots")} />
            {screenshots}
          </span>
        )}
      </div>
    </li>
  );
}

export function TicketsPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const [tickets, setTickets] = useState<SupportTicket[]>([]);
  const [loading, setLoading] = useState(true);
  const [refreshing, setRefreshing] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const show = (answer: Awaited<ReturnType<typeof feedbackService.listTickets>>) => {
    if (answer.error !== null) setError(answer.error || "Failed to load tickets");
    else setTickets(answer.tickets);
  };

  useEffect(() => {
    let current = true;
    void feedbackService.listTickets().then((answer) => {
      if (!current) return;
      show(answer);
      setLoading(false);
    });
    return () => {
      current = false;
    };
  }, []);

  const refresh = async () => {
    setError(null);
    setRefreshing(true);
    show(await feedbackService.listTickets());
    setRefreshing(false);
  };

  return (
    <SubpageFrame page="TicketsPage">
      <div className="flex items-center gap-2">
        <HistoryBackButton />
        <span className="flex-1" />
        <IconButton
          label={t("Refresh")}
          icon={RefreshCw}
          titled
          disabled={refreshing || loading}
          spinning={refreshing}
          onClick={() => void refresh()}
        />
        <button
          type="button"
          className={buttonClass({ variant: "secondary", size: "sm" })}
          onClick={() => void navigate(FEEDBACK_PATH)}
        >
          <Plus size={16} aria-hidden="true" />
          {t("New")}
        </button>
      </div>
      <header className="flex flex-col gap-1">
        <h1 className="font-heading text-2xl">{t("My Tickets")}</h1>
        <p className="text-sm text-foreground-secondary">
          {t("Track the status of your feedback, bug reports, and help requests.")}
        </p>
      </header>

      {error && <ErrorBanner>{t(error)}</ErrorBanner>}

      {loading ? (
        <div role="status" aria-label={t("Loading")} className="flex justify-center py-16">
          <LoaderCircle size={32} className="animate-spin text-foreground-secondary" />
        </div>
      ) : tickets.length === 0 ? (
        <div className="velka-card flex flex-col items-center gap-2 text-center">
          <p className="text-sm font-semibold">{t("No tickets yet")}</p>
          <p className="text-sm text-foreground-secondary">
            {t("You haven't submitted any feedback or reports. Tell us what's on your mind.")}
          </p>
          <button
            type="button"
            className={buttonClass({ size: "sm" }, "mt-2")}
            onClick={() => void navigate(FEEDBACK_PATH)}
          >
            {t("Submit Feedback")}
          </button>
        </div>
      ) : (
        <ul aria-label={t("My Tickets")} className="flex flex-col gap-3">
          {tickets.map((ticket, index) => (
            <TicketCard key={ticket.id} ticket={ticket} index={index} />
          ))}
        </ul>
      )}
    </SubpageFrame>
  );
}
