// The account, settings and integration pages of the route table. Each shows its placeholder
// until its own module is built.
import { useParams } from "react-router";
import { PlaceholderPage } from "../platform/ui/PlaceholderPage";

export { ActivityPage } from "./assistant/ActivityPage";
export { DevelopersPage } from "./developers/DevelopersPage";
export { WebhooksPage } from "./developers/WebhooksPage";
export { FeedbackPage } from "./feedback/FeedbackPage";
export { TicketsPage } from "./feedback/TicketsPage";
export { ReferralsPage } from "./referrals/ReferralsPage";
export { SpeakersPage } from "./speakers/SpeakersPage";
export { NotificationsPage } from "./settings/NotificationsPage";
export { SettingsPage } from "./settings/SettingsPage";

export const IntegrationsPage = () => (
  <PlaceholderPage page="IntegrationsPage" title="Integrations" />
);
export const TaskAppsPage = () => <PlaceholderPage page="TaskAppsPage" title="Task apps" />;
export const CalendarsPage = () => <PlaceholderPage page="CalendarsPage" title="Calendars" />;
export const NotesAppsPage = () => <PlaceholderPage page="NotesAppsPage" title="Notes apps" />;

export function NotesAppDetailPage() {
  const { provider } = useParams();
  return <PlaceholderPage page="NotesAppDetailPage" title="Notes apps" detail={provider} />;
}
