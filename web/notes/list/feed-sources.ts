// What the feed reads beyond its own tables: the calendar service and the recordings that wait
// on this device for their upload.
import { calendarService } from "../../account/integrations/calendar-service";
import { pendingRecordingsStore } from "../../recording/pending-recordings";
import type { FeedSources } from "./notes-feed-store";

export const defaultFeedSources: FeedSources = {
  upcomingEvents: (hoursAhead, hoursBack) =>
    calendarService.getUpcomingEvents(hoursAhead, hoursBack),
  calendarConnections: () => calendarService.getConnections(),
  syncCalendars: (options) => calendarService.syncNow(options),
  pendingRows: (userId) => pendingRecordingsStore.getAll(userId),
  watchPendingRows: (onChange) => pendingRecordingsStore.subscribe(onChange),
};
