// The main window's routes, in order, with the page each shows and its guard. The pages load
// when first shown.
import {
  CalendarsPage,
  DevelopersPage,
  FeedbackPage,
  IntegrationsPage,
  LoginPage,
  NotesAppDetailPage,
  NotesAppsPage,
  NotificationsPage,
  ReferralsPage,
  SettingsPage,
  SpeakersPage,
  TaskAppsPage,
  TicketsPage,
  WebhooksPage,
} from "../../account/pages";
import {
  ActionsPage,
  ChatPage,
  MemoriesPage,
  NotePage,
  NotesListPage,
  SharedNotePage,
  SharedNotesPage,
  TemplatesPage,
} from "../../notes/pages";
import { lazyPage, type LazyPage } from "../../platform/ui/lazy-page";

const ActivityRouteGuard = lazyPage(() => import("./ActivityRouteGuard"), "ActivityRouteGuard");

export interface RouteEntry {
  path: string;
  page: LazyPage;
  guard: "public-only" | "signed-in";
}

export const ROUTE_TABLE: readonly RouteEntry[] = [
  { path: "/login", page: LoginPage, guard: "public-only" },
  { path: "/", page: NotesListPage, guard: "signed-in" },
  { path: "/notes/:id", page: NotePage, guard: "signed-in" },
  { path: "/shared", page: SharedNotesPage, guard: "signed-in" },
  { path: "/shared/:token", page: SharedNotePage, guard: "signed-in" },
  { path: "/chat", page: ChatPage, guard: "signed-in" },
  { path: "/memories", page: MemoriesPage, guard: "signed-in" },
  { path: "/activity", page: ActivityRouteGuard, guard: "signed-in" },
  { path: "/actions", page: ActionsPage, guard: "signed-in" },
  { path: "/templates", page: TemplatesPage, guard: "signed-in" },
  { path: "/settings", page: SettingsPage, guard: "signed-in" },
  { path: "/settings/invite", page: ReferralsPage, guard: "signed-in" },
  { path: "/settings/notifications", page: NotificationsPage, guard: "signed-in" },
  { path: "/settings/developers", page: DevelopersPage, guard: "signed-in" },
  { path: "/settings/webhooks", page: WebhooksPage, guard: "signed-in" },
  { path: "/settings/speakers", page: SpeakersPage, guard: "signed-in" },
  { path: "/integrations", page: IntegrationsPage, guard: "signed-in" },
  { path: "/reminders", page: TaskAppsPage, guard: "signed-in" },
  { path: "/calendars", page: CalendarsPage, guard: "signed-in" },
  { path: "/notion", page: NotesAppsPage, guard: "signed-in" },
  { path: "/notion/:provider", page: NotesAppDetailPage, guard: "signed-in" },
  { path: "/feedback", page: FeedbackPage, guard: "signed-in" },
  { path: "/tickets", page: TicketsPage, guard: "signed-in" },
];
