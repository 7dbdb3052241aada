// The account, settings and integration pages of the route table, each loaded when first shown.
import { lazyPage } from "../platform/ui/lazy-page";

export const LoginPage = lazyPage(() => import("./LoginPage"), "LoginPage");
export const ActivityPage = lazyPage(() => import("./assistant/ActivityPage"), "ActivityPage");
export const DevelopersPage = lazyPage(
  () => import("./developers/DevelopersPage"),
  "DevelopersPage",
);
export const WebhooksPage = lazyPage(() => import("./developers/WebhooksPage"), "WebhooksPage");
export const FeedbackPage = lazyPage(() => import("./feedback/FeedbackPage"), "FeedbackPage");
export const TicketsPage = lazyPage(() => import("./feedback/TicketsPage"), "TicketsPage");
export const ReferralsPage = lazyPage(() => import("./referrals/ReferralsPage"), "ReferralsPage");
export const SpeakersPage = lazyPage(() => import("./speakers/SpeakersPage"), "SpeakersPage");
export const NotificationsPage = lazyPage(
  () => import("./settings/NotificationsPage"),
  "NotificationsPage",
);
export const SettingsPage = lazyPage(() => import("./settings/SettingsPage"), "SettingsPage");

export const CalendarsPage = lazyPage(
  () => import("./integrations/CalendarsPage"),
  "CalendarsPage",
);
export const IntegrationsPage = lazyPage(
  () => import("./integrations/IntegrationsPage"),
  "IntegrationsPage",
);
export const NotesAppDetailPage = lazyPage(
  () => import("./integrations/NotesAppDetailPage"),
  "NotesAppDetailPage",
);
export const NotesAppsPage = lazyPage(
  () => import("./integrations/NotesAppsPage"),
  "NotesAppsPage",
);
export const TaskAppsPage = lazyPage(() => import("./integrations/TaskAppsPage"), "TaskAppsPage");
