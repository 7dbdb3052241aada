// The account, settings and integration pages of the route table.
export { ActivityPage } from "./assistant/ActivityPage";
export { DevelopersPage } from "./developers/DevelopersPage";
export { WebhooksPage } from "./developers/WebhooksPage";
export { FeedbackPage } from "./feedback/FeedbackPage";
export { TicketsPage } from "./feedback/TicketsPage";
export { ReferralsPage } from "./referrals/ReferralsPage";
export { SpeakersPage } from "./speakers/SpeakersPage";
export { NotificationsPage } from "./settings/NotificationsPage";
export { SettingsPage } from "./settings/SettingsPage";

export { CalendarsPage } from "./integrations/CalendarsPage";
export { IntegrationsPage } from "./integrations/IntegrationsPage";
export { NotesAppDetailPage } from "./integrations/NotesAppDetailPage";
export { NotesAppsPage } from "./integrations/NotesAppsPage";
export { TaskAppsPage } from "./integrations/TaskAppsPage";
