// The account, settings and integration pages of the route table. Each shows its placeholder
// until its own module is built.
import { useParams } from "react-router";
import { PlaceholderPage } from "../platform/ui/PlaceholderPage";

export const SettingsPage = () => <PlaceholderPage page="SettingsPage" title="Settings" />;
export const ReferralsPage = () => <PlaceholderPage page="ReferralsPage" title="Referrals" />;
export const NotificationsPage = () => (
  <PlaceholderPage page="NotificationsPage" title="Notifications" />
);
export const DevelopersPage = () => <PlaceholderPage page="DevelopersPage" title="API & MCP" />;
export const WebhooksPage = () => <PlaceholderPage page="WebhooksPage" title="Webhooks" />;
export const SpeakersPage = () => <PlaceholderPage page="SpeakersPage" title="Speakers" />;
export const IntegrationsPage = () => (
  <PlaceholderPage page="IntegrationsPage" title="Integrations" />
);
export const TaskAppsPage = () => <PlaceholderPage page="TaskAppsPage" title="Task apps" />;
export const CalendarsPage = () => <PlaceholderPage page="CalendarsPage" title="Calendars" />;
export const NotesAppsPage = () => <PlaceholderPage page="NotesAppsPage" title="Notes apps" />;
export const FeedbackPage = () => <PlaceholderPage page="FeedbackPage" title="Feedback" />;
export const TicketsPage = () => <PlaceholderPage page="TicketsPage" title="Tickets" />;
export const ActivityPage = () => <PlaceholderPage page="ActivityPage" title="Brimwatch" />;

export function NotesAppDetailPage() {
  const { provider } = useParams();
  return <PlaceholderPage page="NotesAppDetailPage" title="Notes apps" detail={provider} />;
}
