// The sign-in session, its deep links and the list snapshot cache.
export { AuthContext, AuthProvider, useAuth, type AuthContextValue } from "./AuthProvider";
export {
  CALENDAR_OAUTH_CALLBACK,
  NOTE_EXPORT_OAUTH_CALLBACK,
  OAUTH_CALLBACK_ERROR,
  TASK_OAUTH_CALLBACK,
} from "./deep-link-handler";
export type {
  CalendarCallback,
  NotesExportCallback,
  OAuthErrorDetail,
  TaskCallback,
} from "./deep-link-parsing";
export {
  clearListSnapshots,
  dropListSnapshot,
  LIST_SNAPSHOT_TTL_MS,
  readListSnapshot,
  saveListSnapshot,
} from "./list-snapshots";
export { DESKTOP_CALLBACK_URL, startProviderSignIn, type SignInProvider } from "./sign-in";
