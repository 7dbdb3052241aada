// The notes feed as the list page uses it: the store's state, the values derived from it, the
// operations, and the three places the page attaches it to (its scroll area, its scroll handler
// and the end marker that loads the next page).
import {
  useCallback,
  useEffect,
  useMemo,
  useState,
  useSyncExternalStore,
  type UIEvent,
} from "react";
import {
  dateRange,
  filtersActive,
  groupNotesByDay,
  statusCounts,
  visibleNotes,
  visiblePendingRows,
} from "./feed-model";
import { defaultFeedSources } from "./feed-sources";
import { NotesFeedStore, type FeedSources } from "./notes-feed-store";

export interface NotesFeedOptions {
  /** Whether the recording overlay shows; its closing reloads the list. */
  overlayVisible: boolean;
  /** The calendar service and the device's waiting recordings by default. */
  sources?: FeedSources;
}

/** The share of the end marker that must show before the next page loads. */
const END_MARKER_THRESHOLD = 0.1;

export function useNotesFeed({ overlayVisible, sources = defaultFeedSources }: NotesFeedOptions) {
  const [store] = useState(() => new NotesFeedStore(sources));
  const state = useSyncExternalStore(store.subscribe, store.getState);
  const [endMarker, setEndMarker] = useState<Element | null>(null);

  useEffect(() => {
    void store.start();
    return () => store.stop();
  }, [store]);

  useEffect(() => {
    const onFocus = () => store.windowFocused();
    window.addEventListener("focus", onFocus);
    return () => window.removeEventListener("focus", onFocus);
  }, [store]);

  // A recording saved for later, failed or kept shows at once, whatever has the focus.
  useEffect(() => sources.watchPendingRows(() => store.reloadPendingRows()), [store, sources]);

  useEffect(() => store.overlayVisibility(overlayVisible), [store, overlayVisible]);

  const { hasMore, loadingMore, offset, viewMode } = state;
  useEffect(() => {
    if (!endMarker || !hasMore || typeof IntersectionObserver === "undefined") return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) void store.loadMoreNotes();
      },
      { threshold: END_MARKER_THRESHOLD },
    );
    observer.observe(endMarker);
    return () => observer.disconnect();
  }, [store, endMarker, hasMore, loadingMore, offset, viewMode]);

  // Each value is worked out again only when what it reads changes: a long list is not grouped
  // anew when only a loading flag flips.
  const { notes, searchResults, pendingRows } = state;
  const { dateFilter, customStart, customEnd, labelFilter, labelFilterMode, statusFilter } = state;
  const shown = useMemo(() => {
    const now = new Date();
    const range = dateRange(dateFilter, customStart, customEnd, now);
    const filters = { labelFilter, labelFilterMode, statusFilter };
    const visible = visibleNotes(searchResults ?? notes, filters, range);
    return { visibleNotes: visible, dayGroups: groupNotesByDay(visible, now) };
  }, [
    notes,
    searchResults,
    dateFilter,
    customStart,
    customEnd,
    labelFilter,
    labelFilterMode,
    statusFilter,
  ]);
  const counts = useMemo(
    () => ({
      statusCounts: statusCounts(pendingRows, notes),
      visiblePendingRows: visiblePendingRows(pendingRows, statusFilter),
    }),
    [pendingRows, notes, statusFilter],
  );
  const derived = { ...shown, ...counts, filtersActive: filtersActive(state.searchText, state) };

  /** Puts the snapshot's scroll offset on the list's scroll area when it first shows. */
  const scrollAreaRef = useCallback(
    (element: HTMLElement | null) => {
      const top = element ? store.takeRestoredScrollTop() : null;
      if (element && top !== null) element.scrollTop = top;
    },
    [store],
  );

  const onScroll = useCallback(
    (event: UIEvent<HTMLElement>) => store.recordScroll(event.currentTarget.scrollTop),
    [store],
  );

  return { ...state, ...derived, store, scrollAreaRef, onScroll, endMarkerRef: setEndMarker };
}
