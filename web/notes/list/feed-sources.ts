// What the feed reads beyond its own tables: the signed-in user, the calendar service and the
// recordings that wait on this device for their upload.
import { calendarService } from "../../account/integrations/calendar-service";
import { getCurrentUser } from "../../platform/service/client";
import { pendingRecordingsStore } from "../../recording/pending-recordings";
import type { FeedSources } from "./notes-feed-store";

export const defaultFeedSources: FeedSources = {
  currentUser: getCurrentUser,
  upcomingEvents: (hoursAhead, hoursBack) =>
    calendarService.getUpcomingEvents(hoursAhead, hoursBack),
  calendarConnections: () => calendarService.getConnections(),
  syncCalendars: (options) => calendarService.syncNow(options),
  pendingRows: (userId) => pendingRecordingsStore.getAll(userId),
  watchPendingRows: (onChange) => pendingRecordingsStore.subscribe(onChange),
};
