// The notes feed of one mounted list page: its state, its loads and the triggers that run them,
// and the realtime channel. Everything outside the page that it reads comes through `FeedSources`
// and the service client; it keeps nothing beyond the page but the snapshot it leaves.
//
// Loads never overlap harmfully: each notes load is stamped with the list it belongs to (user,
// view, label set and mode) and a sequence number, so an answer for another list, or one older
// than an answer already shown, is dropped; a load-more appends only to the list it started from.
import type { CalendarEvent } from "../../account/calendar-event";
import type { PendingRecording } from "../../recording/pending-recordings";
import {
  dropListSnapshot,
  readListSnapshot,
  saveListSnapshot,
} from "../../platform/auth/list-snapshots";
import { labelService, type Label, type LabelMatchMode } from "../labels/label-service";
import {
  appendPage,
  applyNoteChange,
  labelSelectionIdentity,
  listIdentity,
  restoredPageSize,
  statusCounts,
  type NoteChange,
} from "./feed-model";
import {
  fetchNotesPage,
  fetchTaskCounts,
  searchNoteTitles,
  type NotesQuery,
  type TaskCount,
} from "./feed-queries";
import { openNotesChannel } from "./feed-realtime";
import {
  NOTES_CACHE_KEY,
  NOTES_PAGE_SIZE,
  SEARCH_DEBOUNCE_MS,
  UPCOMING_HOURS_AHEAD,
  UPCOMING_HOURS_BACK,
  UPCOMING_SHOWN,
  type DateFilter,
  type FeedFilters,
  type FeedNote,
  type FeedStatusKey,
  type NotesFeedSnapshot,
  type ViewMode,
} from "./feed-types";

/** What the feed reads beyond the notes, labels and action items. */
export interface FeedSources {
  /** The signed-in user as the session holds it; null (or a failure) when it cannot be read. */
  currentUser(): Promise<{ id: string } | null>;
  upcomingEvents(hoursAhead: number, hoursBack: number): Promise<CalendarEvent[]>;
  calendarConnections(): Promise<readonly unknown[]>;
  syncCalendars(options: { force: true }): Promise<unknown>;
  /** The user's recordings waiting on this device, newest first. */
  pendingRows(userId: string): PendingRecording[];
  /** Calls `onChange` whenever those recordings change; answers the function that stops it. */
  watchPendingRows(onChange: () => void): () => void;
}

export const CALENDARS_RESYNCED_EVENT = "velka:calendars-resynced";

/** Reads of the signed-in user at opening before the page says it cannot load, and the pause
 *  between two of them. */
export const USER_READ_ATTEMPTS = 3;
export const USER_READ_RETRY_MS = 1000;

/** Tells the calendar reminders that the calendars were synchronised again. */
export function announceCalendarsResynced(): void {
  if (typeof window !== "undefined") window.dispatchEvent(new Event(CALENDARS_RESYNCED_EVENT));
}

/** The filters (date range, labels and mode, status) beside the list and its side data. */
export interface FeedState extends FeedFilters {
  userId: string | null;
  notes: readonly FeedNote[];
  offset: number;
  hasMore: boolean;
  loading: boolean;
  loadingMore: boolean;
  searchText: string;
  searchTerm: string;
  searchResults: FeedNote[] | null;
  /** The last title search failed: the results shown are the earlier ones. */
  searchFailed: boolean;
  viewMode: ViewMode;
  matchingNoteIds: readonly string[] | null;
  taskCounts: ReadonlyMap<string, TaskCount>;
  labels: readonly Label[];
  labelsById: ReadonlyMap<string, Label>;
  upcomingEvents: readonly CalendarEvent[];
  hasCalendar: boolean | null;
  pendingRows: readonly PendingRecording[];
  syncing: boolean;
  /** The signed-in user could not be read at opening: nothing loads until a retry. */
  userReadFailed: boolean;
}

function initialState(snapshot: NotesFeedSnapshot | null): FeedState {
  const filters = snapshot?.filters;
  const date = (ms: number | null | undefined) => (ms == null ? null : new Date(ms));
  return {
    userId: null,
    notes: snapshot?.items ?? [],
    offset: snapshot?.offset ?? 0,
    hasMore: snapshot?.hasMore ?? true,
    loading: snapshot === null,
    loadingMore: false,
    searchText: "",
    searchTerm: "",
    searchResults: null,
    searchFailed: false,
    viewMode: "active",
    dateFilter: filters?.dateFilter ?? "all",
    customStart: date(filters?.customStart),
    customEnd: date(filters?.customEnd),
    labelFilter: new Set(filters?.labelFilter ?? []),
    labelFilterMode: filters?.labelFilterMode ?? "and",
    statusFilter: filters?.statusFilter ?? null,
    matchingNoteIds: null,
    taskCounts: new Map(),
    labels: [],
    labelsById: new Map(),
    upcomingEvents: [],
    hasCalendar: null,
    pendingRows: [],
    syncing: false,
    userReadFailed: false,
  };
}

export class NotesFeedStore {
  private state: FeedState;
  private readonly listeners = new Set<() => void>();
  /** Bumped by start and stop: answers of an earlier mounting are dropped. */
  private epoch = 0;
  private loadSequence = 0;
  private appliedLoad = 0;
  /** Bumped whenever a load replaces the list; a load-more of an older list is dropped. */
  private listVersion = 0;
  private resolveSequence = 0;
  /** The label selection that matchingNoteIds was resolved for. */
  private resolvedFor: string | null = null;
  private searchSequence = 0;
  private searchTimer: ReturnType<typeof setTimeout> | undefined;
  private scrollTop = 0;
  private snapshotScrollTop: number | null;
  private channelQueue: Promise<unknown> = Promise.resolve();
  private removeChannel: (() => Promise<unknown>) | null = null;
  private overlayWasVisible = false;

  constructor(
    private readonly sources: FeedSources,
    snapshot: NotesFeedSnapshot | null = readListSnapshot<NotesFeedSnapshot>(NOTES_CACHE_KEY),
    private readonly now: () => Date = () => new Date(),
  ) {
    this.state = initialState(snapshot);
    this.snapshotScrollTop = snapshot?.scrollTop ?? null;
    this.scrollTop = snapshot?.scrollTop ?? 0;
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getState = (): FeedState => this.state;

  /** The snapshot's scroll offset, once, for the list's first showing; null afterwards and
   *  without a snapshot. */
  takeRestoredScrollTop(): number | null {
    const top = this.snapshotScrollTop;
    this.snapshotScrollTop = null;
    return top;
  }

  /** Applies the patch; a status filter whose count is 0 is cleared, once the user is known and
   *  with them the recordings waiting on this device. */
  private set(patch: Partial<FeedState>): void {
    const next = { ...this.state, ...patch };
    const { userId, statusFilter, pendingRows, notes } = next;
    if (userId && statusFilter && statusCounts(pendingRows, notes)[statusFilter] === 0) {
      next.statusFilter = null;
    }
    this.state = next;
    for (const listener of this.listeners) listener();
  }

  private listKey(): string {
    const { userId, viewMode, labelFilter, labelFilterMode } = this.state;
    return listIdentity(userId, viewMode, labelFilter, labelFilterMode);
  }

  private labelKey(): string {
    const { userId, labelFilter, labelFilterMode } = this.state;
    return labelSelectionIdentity(userId, labelFilter, labelFilterMode);
  }

  /** Whether the mounting that started some work is still the current one. */
  private current(epoch: number): boolean {
    return epoch === this.epoch;
  }

  // ---- mounting -------------------------------------------------------------------------

  /** The page mounted: reads the user, then loads everything and opens the channel. A user that
   *  cannot be read is asked for again, then the page says so (`retryStart`). */
  async start(): Promise<void> {
    const epoch = ++this.epoch;
    void this.loadUpcomingEvents();
    const user = await this.readUser(epoch);
    if (!this.current(epoch)) return;
    if (!user) {
      this.set({ userReadFailed: true });
      return;
    }
    // Together, so that a restored status filter of waiting recordings still finds them.
    this.set({ userId: user.id, pendingRows: this.pendingRowsOf(user.id) ?? [] });
    void this.loadLabels();
    void this.loadTaskCounts();
    if (this.state.labelFilter.size > 0) void this.resolveAndLoad(true);
    else void this.loadNotes({ resetToFirstPage: false });
    this.reopenChannel();
  }

  /** Starts again after the user could not be read. */
  retryStart(): Promise<void> {
    this.set({ userReadFailed: false });
    return this.start();
  }

  private async readUser(epoch: number): Promise<{ id: string } | null> {
    for (let attempt = 1; ; attempt += 1) {
      const user = await this.sources.currentUser().catch(() => null);
      if (user || attempt === USER_READ_ATTEMPTS || !this.current(epoch)) return user;
      await new Promise((resolve) => setTimeout(resolve, USER_READ_RETRY_MS));
    }
  }

  /** The page unmounts: leaves the snapshot of the active list (or removes it) and closes the
   *  channel. */
  stop(): void {
    this.epoch += 1;
    clearTimeout(this.searchTimer);
    this.closeChannel();
    const { notes, viewMode, offset, hasMore } = this.state;
    if (viewMode !== "active" || notes.length === 0) {
      dropListSnapshot(NOTES_CACHE_KEY);
      return;
    }
    const { dateFilter, customStart, customEnd, labelFilter, labelFilterMode, statusFilter } =
      this.state;
    const snapshot: NotesFeedSnapshot = {
      items: [...notes],
      offset,
      hasMore,
      scrollTop: this.scrollTop,
      filters: {
        dateFilter,
        customStart: customStart?.getTime() ?? null,
        customEnd: customEnd?.getTime() ?? null,
        labelFilter: [...labelFilter],
        labelFilterMode,
        statusFilter,
      },
    };
    saveListSnapshot(NOTES_CACHE_KEY, snapshot);
  }

  recordScroll(scrollTop: number): void {
    this.scrollTop = scrollTop;
  }

  // ---- notes ----------------------------------------------------------------------------

  private notesQuery(): NotesQuery | null {
    const { userId, viewMode, matchingNoteIds } = this.state;
    return userId ? { userId, viewMode, noteIds: matchingNoteIds } : null;
  }

  /** (Re)loads from the top: the first page, or as many rows as are loaded (20 to 200). */
  async loadNotes({ resetToFirstPage = false }: { resetToFirstPage?: boolean } = {}) {
    const query = this.notesQuery();
    if (!query) return;
    if (this.state.labelFilter.size > 0 && this.resolvedFor !== this.labelKey()) return;
    const key = this.listKey();
    if (query.noteIds?.length === 0) {
      this.listVersion += 1;
      this.set({ notes: [], hasMore: false, offset: 0, loading: false });
      return;
    }
    const wanted = resetToFirstPage ? NOTES_PAGE_SIZE : restoredPageSize(this.state.offset);
    const epoch = this.epoch;
    const sequence = ++this.loadSequence;
    const rows = await fetchNotesPage(query, 0, wanted - 1);
    if (!this.current(epoch)) return;
    if (rows && key === this.listKey() && sequence > this.appliedLoad) {
      this.appliedLoad = sequence;
      this.listVersion += 1;
      this.set({ notes: rows, hasMore: rows.length === wanted, offset: rows.length });
    }
    if (this.state.loading) this.set({ loading: false });
  }

  /** Appends the next page. */
  async loadMoreNotes(): Promise<void> {
    const query = this.notesQuery();
    const { loadingMore, hasMore, offset } = this.state;
    if (!query || loadingMore || !hasMore || query.noteIds?.length === 0) return;
    const epoch = this.epoch;
    const version = this.listVersion;
    const key = this.listKey();
    this.set({ loadingMore: true });
    const rows = await fetchNotesPage(query, offset, offset + NOTES_PAGE_SIZE - 1);
    if (!this.current(epoch)) return;
    if (rows && version === this.listVersion && key === this.listKey()) {
      this.set({
        notes: appendPage(this.state.notes, rows),
        hasMore: rows.length === NOTES_PAGE_SIZE,
        offset: this.state.offset + rows.length,
      });
    }
    this.set({ loadingMore: false });
  }

  /** Takes notes out of the shown list (offset and hasMore stay). */
  removeNotes(ids: Iterable<string>): void {
    const gone = new Set(ids);
    const keep = (notes: readonly FeedNote[]) => notes.filter((note) => !gone.has(note.id));
    this.set({
      notes: keep(this.state.notes),
      searchResults: this.state.searchResults && keep(this.state.searchResults),
    });
  }

  setNoteTitle(id: string, title: string): void {
    const retitle = (notes: readonly FeedNote[]) =>
      notes.map((note) => (note.id === id ? { ...note, title } : note));
    this.set({
      notes: retitle(this.state.notes),
      searchResults: this.state.searchResults && retitle(this.state.searchResults),
    });
  }

  // ---- search ---------------------------------------------------------------------------

  /** The search box's text; the search runs 300 ms after the last change. */
  setSearchText(text: string): void {
    this.set({ searchText: text });
    clearTimeout(this.searchTimer);
    this.searchTimer = setTimeout(() => {
      this.set({ searchTerm: text });
      void this.runSearch();
    }, SEARCH_DEBOUNCE_MS);
  }

  /** Searches the titles for the current term; an answer overtaken by a change of the term, the
   *  view or the user is dropped. A failed search keeps the results shown and says so. */
  async runSearch(): Promise<void> {
    const { searchTerm, userId, viewMode } = this.state;
    const sequence = ++this.searchSequence;
    const term = searchTerm.trim();
    if (term === "" || !userId) {
      this.set({ searchResults: null, searchFailed: false });
      return;
    }
    const epoch = this.epoch;
    const rows = await searchNoteTitles({ userId, viewMode }, term);
    if (!this.current(epoch) || sequence !== this.searchSequence) return;
    this.set(rows ? { searchResults: rows, searchFailed: false } : { searchFailed: true });
  }

  // ---- filters --------------------------------------------------------------------------

  setViewMode(viewMode: ViewMode): void {
    if (viewMode === this.state.viewMode) return;
    this.set({ viewMode });
    void this.loadNotes({ resetToFirstPage: true });
    void this.runSearch();
    this.reopenChannel();
  }

  setDateFilter(dateFilter: DateFilter): void {
    this.set({ dateFilter });
  }

  /** The picker's range: both dates and the filter "custom". */
  setCustomRange(customStart: Date | null, customEnd: Date | null): void {
    this.set({ customStart, customEnd, dateFilter: "custom" });
  }

  setStatusFilter(statusFilter: FeedStatusKey | null): void {
    this.set({ statusFilter });
  }

  /** A new label set or mode: resolves the pre-filter, then loads the first page. */
  setLabelFilter(labelFilter: ReadonlySet<string>, labelFilterMode: LabelMatchMode): void {
    const before = this.listKey();
    this.set({ labelFilter: new Set(labelFilter), labelFilterMode });
    if (this.listKey() === before) return;
    void this.resolveAndLoad(true);
    this.reopenChannel();
  }

  /** The "Clear" controls: search text, dates, labels and status filter. */
  clearFilters(): void {
    this.setSearchText("");
    this.set({ dateFilter: "all", customStart: null, customEnd: null, statusFilter: null });
    this.setLabelFilter(new Set(), this.state.labelFilterMode);
  }

  /** Recomputes the label pre-filter; answers false when a newer change overtook it. */
  async resolveLabelFilter(): Promise<boolean> {
    const { labelFilter, labelFilterMode } = this.state;
    const key = this.labelKey();
    const epoch = this.epoch;
    const sequence = ++this.resolveSequence;
    let matching: string[] | null = null;
    if (labelFilter.size > 0) {
      matching = await labelService
        .noteIdsMatchingLabels([...labelFilter], labelFilterMode)
        .catch(() => null);
    }
    if (!this.current(epoch) || sequence !== this.resolveSequence || key !== this.labelKey()) {
      return false;
    }
    this.resolvedFor = key;
    this.set({ matchingNoteIds: matching });
    return true;
  }

  private async resolveAndLoad(resetToFirstPage: boolean): Promise<void> {
    if (await this.resolveLabelFilter()) await this.loadNotes({ resetToFirstPage });
  }

  // ---- side data ------------------------------------------------------------------------

  async loadTaskCounts(): Promise<void> {
    const { userId } = this.state;
    if (!userId) return;
    const epoch = this.epoch;
    const counts = await fetchTaskCounts(userId).catch(() => null);
    if (counts && this.current(epoch)) this.set({ taskCounts: counts });
  }

  async loadLabels(): Promise<void> {
    const epoch = this.epoch;
    const labels = await labelService.list().catch(() => null);
    if (!labels || !this.current(epoch)) return;
    this.set({ labels, labelsById: new Map(labels.map((label) => [label.id, label])) });
  }

  /** The next meetings (ending after now, at most 9), and whether a calendar is connected. */
  async loadUpcomingEvents(): Promise<void> {
    const epoch = this.epoch;
    const events = this.sources
      .upcomingEvents(UPCOMING_HOURS_AHEAD, UPCOMING_HOURS_BACK)
      .then((list) => {
        if (!this.current(epoch)) return;
        const now = this.now().getTime();
        const upcoming = list.filter((event) => new Date(event.end_time).getTime() > now);
        this.set({ upcomingEvents: upcoming.slice(0, UPCOMING_SHOWN) });
      })
      .catch(() => undefined);
    const connections = this.sources.calendarConnections().then(
      (list) => this.current(epoch) && this.set({ hasCalendar: list.length > 0 }),
      () => this.current(epoch) && this.set({ hasCalendar: null }),
    );
    await Promise.all([events, connections]);
  }

  /** The user's recordings waiting on this device; null when they cannot be read. */
  private pendingRowsOf(userId: string): PendingRecording[] | null {
    try {
      return this.sources.pendingRows(userId);
    } catch {
      return null;
    }
  }

  /** Reads the waiting recordings again; unreadable, they stay as they were. */
  reloadPendingRows(): void {
    const { userId } = this.state;
    const rows = userId ? this.pendingRowsOf(userId) : null;
    if (rows) this.set({ pendingRows: rows });
  }

  /** The refresh button: the calendars synchronised again and everything read afresh. */
  async refreshAll(): Promise<void> {
    this.set({ syncing: true });
    await Promise.all([
      this.sources.syncCalendars({ force: true }).catch(() => undefined),
      this.loadNotes(),
      this.loadLabels(),
      this.loadTaskCounts(),
    ]);
    await this.loadUpcomingEvents();
    this.reloadPendingRows();
    announceCalendarsResynced();
    this.set({ syncing: false });
  }

  // ---- triggers -------------------------------------------------------------------------

  /** The window gained focus. */
  windowFocused(): void {
    void this.loadUpcomingEvents();
    void this.loadNotes();
    this.reloadPendingRows();
    void this.loadLabels();
    void this.loadTaskCounts();
  }

  /** The recording overlay's visibility; its closing reloads what a recording changes. */
  overlayVisibility(visible: boolean): void {
    const closed = this.overlayWasVisible && !visible;
    this.overlayWasVisible = visible;
    if (!closed) return;
    void this.loadNotes();
    void this.loadUpcomingEvents();
    this.reloadPendingRows();
  }

  // ---- realtime -------------------------------------------------------------------------

  /** Removes the channel once any opening queued before has been carried out. */
  private closeChannel(): void {
    this.channelQueue = this.channelQueue
      .then(async () => {
        const remove = this.removeChannel;
        this.removeChannel = null;
        await remove?.();
      })
      .catch(() => undefined);
  }

  /** Replaces the channel: the old one is removed before the new one opens. */
  private reopenChannel(): void {
    this.closeChannel();
    const { userId } = this.state;
    if (!userId) return;
    const epoch = this.epoch;
    const key = this.listKey();
    this.channelQueue = this.channelQueue.then(async () => {
      if (epoch !== this.epoch || key !== this.listKey() || this.removeChannel) return;
      this.removeChannel = await openNotesChannel(userId, {
        notes: (change) => this.noteChanged(change),
        noteLabels: () => void this.noteLabelsChanged(),
        labels: () => void this.loadLabels(),
        tasks: () => void this.loadTaskCounts(),
      });
    });
  }

  private noteChanged(change: NoteChange): void {
    const { notes, viewMode, userId } = this.state;
    if (!userId) return;
    const next = applyNoteChange(notes, change, viewMode, userId);
    if (next !== notes) this.set({ notes: next });
  }

  private async noteLabelsChanged(): Promise<void> {
    if (this.state.matchingNoteIds !== null && !(await this.resolveLabelFilter())) return;
    await this.loadNotes();
  }

  /** Resolves once the channel's latest opening or removal has been carried out. */
  channelSettled(): Promise<unknown> {
    return this.channelQueue;
  }
}
