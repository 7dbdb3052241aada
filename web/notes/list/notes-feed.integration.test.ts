// The notes feed against the stand-in, realtime included: its loads and their stamps, the label
// pre-filter, the search, the realtime edits, the snapshot, the side data and two users.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Row, Standin } from "../../../tools/service-standin";
import type { CalendarEvent } from "../../account/calendar-event";
import type { PendingRecording } from "../../recording/pending-recordings";
import { PASSWORD, startPageStandin, stopPageStandin } from "../../platform/service/page-standin";
import type { FeedNote, NotesFeedSnapshot } from "./feed-types";
import {
  USER_READ_ATTEMPTS,
  USER_READ_RETRY_MS,
  type FeedSources,
  type FeedState,
  type NotesFeedStore,
} from "./notes-feed-store";

let standin: Standin;
let ada: string;
let bob: string;
let store: NotesFeedStore | undefined;

beforeAll(async () => {
  standin = await startPageStandin();
});
afterAll(() => stopPageStandin(standin));

beforeEach(() => {
  standin.control.reset();
  ada = standin.control.addUser({ email: "ada@example.com", password: PASSWORD }).id;
  bob = standin.control.addUser({ email: "bob@example.com", password: PASSWORD }).id;
  vi.resetModules();
});

afterEach(async () => {
  store?.stop();
  await store?.channelSettled();
  store = undefined;
});

function fakeSources(overrides: Partial<FeedSources> = {}): FeedSources {
  return {
    currentUser: async () => (await import("../../platform/service/client")).getCurrentUser(),
    upcomingEvents: vi.fn(async () => []),
    calendarConnections: vi.fn(async () => []),
    syncCalendars: vi.fn(async () => null),
    pendingRows: vi.fn(() => []),
    watchPendingRows: vi.fn(() => () => undefined),
    ...overrides,
  };
}

/** The page's modules, signed in as `email`. */
async function signedIn(email = "ada@example.com") {
  const client = await import("../../platform/service/client");
  await client.serviceClient.auth.signInWithPassword({ email, password: PASSWORD });
  return {
    ...client,
    ...(await import("./notes-feed-store")),
    ...(await import("../../platform/auth/list-snapshots")),
  };
}

type Modules = Awaited<ReturnType<typeof signedIn>>;

/** A started feed whose first load has ended and whose channel has joined. */
async function startedFeed(modules: Modules, sources = fakeSources()) {
  store = new modules.NotesFeedStore(sources);
  await store.start();
  await waitForFeed((state) => !state.loading);
  await store.channelSettled();
  await joined();
  standin.control.clearRequests();
  return store;
}

/** Generous: the service and the page share a busy machine with other test files. */
const PATIENCE = { timeout: 5000 };

async function waitForFeed(condition: (state: FeedState) => boolean) {
  await vi.waitFor(() => expect(condition(store!.getState())).toBe(true), PATIENCE);
}

/** The feed's one channel has joined at the service. */
async function joined() {
  await vi.waitFor(() => expect(standin.control.realtimeChannels()).toHaveLength(1), PATIENCE);
}

/** Every change committed so far has reached the page: sent by the service, and a heartbeat's
 *  answer behind it on the same socket has come back. */
async function changesDelivered(modules: Modules) {
  await standin.control.realtimeSettled();
  const realtime = modules.serviceClient.realtime;
  const answered = new Promise<void>((resolve) =>
    realtime.onHeartbeat((status) => status === "ok" && resolve()),
  );
  await realtime.sendHeartbeat();
  await answered;
}

/** Notes of `userId`, newest first in the given order (one minute apart). */
function seedNotes(userId: string, titles: string[], fields: Row = {}): string[] {
  const start = Date.parse("2025-03-01T12:00:00Z");
  const rows = titles.map((title, index) => ({
    user_id: userId,
    title,
    created_at: new Date(start - index * 60_000).toISOString(),
    ...fields,
  }));
  return standin.control.insertRows("notes", rows).map((row) => String(row.id));
}

/** A snapshot of the active list without filters. */
function snapshotOf(items: FeedNote[]): NotesFeedSnapshot {
  return {
    items,
    offset: items.length,
    hasMore: true,
    scrollTop: 0,
    filters: {
      dateFilter: "all",
      customStart: null,
      customEnd: null,
      labelFilter: [],
      labelFilterMode: "and",
      statusFilter: null,
    },
  };
}

/** A recording of Ada's waiting on this device. */
function pendingRecording(status: PendingRecording["status"], index = 0): PendingRecording {
  return {
    id: `row-${index}`,
    userId: ada,
    filePath: `/recordings/velka_recording_${index}.ogg`,
    durationSec: 60,
    fileSize: 1000,
    sampleRate: 48000,
    createdAt: new Date().toISOString(),
    status,
  };
}

const titles = (state: FeedState) => state.notes.map((note) => note.title);
const numbered = (count: number, prefix = "n") =>
  Array.from({ length: count }, (_, index) => `${prefix}${index + 1}`);
const notesRequests = () =>
  standin.control.requests().filter((request) => request.path === "/rest/v1/notes");

describe("loading", () => {
  it("loads 20 newest first; a full last page keeps hasMore until a load-more finds none", async () => {
    seedNotes(ada, numbered(20));
    const feed = await startedFeed(await signedIn());
    expect(feed.getState()).toMatchObject({ offset: 20, hasMore: true, loading: false });
    expect(titles(feed.getState())).toEqual(numbered(20));
    await feed.loadMoreNotes();
    expect(feed.getState()).toMatchObject({ offset: 20, hasMore: false, loadingMore: false });
  });

  it("a failed load keeps the list and still ends the loading", async () => {
    seedNotes(ada, ["kept"]);
    const modules = await signedIn();
    standin.control.injectFault({ match: "/rest/v1/notes", status: 500 });
    store = new modules.NotesFeedStore(fakeSources());
    await store.start();
    await waitForFeed((state) => !state.loading);
    expect(titles(store.getState())).toEqual([]);
    await store.loadNotes();
    expect(titles(store.getState())).toEqual(["kept"]);
  });

  it("reads an unreadable user again, then says so; a retry starts the feed", async () => {
    seedNotes(ada, ["kept"]);
    const modules = await signedIn();
    const currentUser = vi.fn(async (): Promise<{ id: string } | null> => {
      throw new Error("session storage unavailable");
    });
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      store = new modules.NotesFeedStore(fakeSources({ currentUser }));
      void store.start();
      await vi.advanceTimersByTimeAsync(USER_READ_RETRY_MS - 1);
      expect(currentUser).toHaveBeenCalledTimes(1);
      await vi.advanceTimersByTimeAsync(1);
      expect(currentUser).toHaveBeenCalledTimes(2);
      expect(store.getState().userReadFailed).toBe(false);
      await vi.advanceTimersByTimeAsync(USER_READ_RETRY_MS);
      expect(currentUser).toHaveBeenCalledTimes(USER_READ_ATTEMPTS);
      expect(store.getState()).toMatchObject({ userReadFailed: true, loading: true });
    } finally {
      vi.useRealTimers();
    }
    currentUser.mockImplementation(async () => ({ id: ada }));
    await store.retryStart();
    await waitForFeed((state) => !state.loading);
    expect(store.getState().userReadFailed).toBe(false);
    expect(titles(store.getState())).toEqual(["kept"]);
  });

  it("drops a load answered after a switch of the view", async () => {
    seedNotes(ada, ["active"]);
    seedNotes(ada, ["archived"], { archived_at: "2025-03-02T00:00:00Z" });
    const feed = await startedFeed(await signedIn());
    standin.control.injectFault({ match: "archived_at=is.null", hold: true });
    const stale = feed.loadNotes({ resetToFirstPage: true });
    await vi.waitFor(() => expect(standin.control.heldRequests()).toHaveLength(1), PATIENCE);
    feed.setViewMode("archived");
    await waitForFeed((state) => titles(state)[0] === "archived");
    standin.control.releaseHeld();
    await stale;
    expect(titles(feed.getState())).toEqual(["archived"]);
  });

  it("a load-more appends only to the list it started from", async () => {
    seedNotes(ada, numbered(25));
    seedNotes(ada, ["archived"], { archived_at: "2025-03-02T00:00:00Z" });
    const feed = await startedFeed(await signedIn());
    standin.control.injectFault({ match: "offset=20", hold: true });
    const more = feed.loadMoreNotes();
    await vi.waitFor(() => expect(standin.control.heldRequests()).toHaveLength(1), PATIENCE);
    feed.setViewMode("archived");
    await waitForFeed((state) => titles(state)[0] === "archived");
    standin.control.releaseHeld();
    await more;
    expect(feed.getState()).toMatchObject({ offset: 1, hasMore: false, loadingMore: false });
    expect(titles(feed.getState())).toEqual(["archived"]);
  });
});

describe("labels", () => {
  function seedLabelled() {
    const [work, home, unused] = standin.control
      .insertRows(
        "labels",
        ["work", "home", "unused"].map((name, position) => ({ user_id: ada, name, position })),
      )
      .map((row) => String(row.id));
    const [both, onlyWork] = seedNotes(ada, ["both", "only work", "none"]);
    standin.control.insertRows("note_labels", [
      { note_id: both, label_id: work, user_id: ada },
      { note_id: both, label_id: home, user_id: ada },
      { note_id: onlyWork, label_id: work, user_id: ada },
    ]);
    return { work, home, unused };
  }

  it("narrows the query by the notes that carry all or any of the labels", async () => {
    const { work, home } = seedLabelled();
    const feed = await startedFeed(await signedIn());
    expect(feed.getState().notes[0].labels?.map((label) => label.name)).toEqual(["work", "home"]);
    feed.setLabelFilter(new Set([work, home]), "and");
    await waitForFeed((state) => titles(state).join() === "both");
    feed.setLabelFilter(new Set([work, home]), "or");
    await waitForFeed((state) => titles(state).join() === "both,only work");
  });

  it("switching the view keeps the pre-filter and loads the other view's matching notes", async () => {
    const { work } = seedLabelled();
    const [archived] = seedNotes(ada, ["archived work", "archived other"], {
      archived_at: "2025-03-02T00:00:00Z",
    });
    standin.control.insertRows("note_labels", [
      { note_id: archived, label_id: work, user_id: ada },
    ]);
    const feed = await startedFeed(await signedIn());
    feed.setLabelFilter(new Set([work]), "and");
    await waitForFeed((state) => titles(state).join() === "both,only work");
    feed.setViewMode("archived");
    await waitForFeed((state) => titles(state).join() === "archived work");
    feed.setViewMode("active");
    await waitForFeed((state) => titles(state).join() === "both,only work");
  });

  it("a label set that no note carries empties the list without a notes query", async () => {
    const { unused } = seedLabelled();
    const feed = await startedFeed(await signedIn());
    feed.setLabelFilter(new Set([unused]), "and");
    await waitForFeed((state) => state.notes.length === 0 && !state.hasMore);
    await feed.loadMoreNotes();
    await feed.loadNotes();
    expect(feed.getState()).toMatchObject({ offset: 0, matchingNoteIds: [] });
    expect(notesRequests()).toEqual([]);
  });

  it("an assignment made elsewhere resolves the pre-filter again and reloads", async () => {
    const { work } = seedLabelled();
    const feed = await startedFeed(await signedIn());
    feed.setLabelFilter(new Set([work]), "and");
    await waitForFeed((state) => titles(state).join() === "both,only work");
    await feed.channelSettled();
    await joined();
    const none = standin.control.rows("notes").find((note) => note.title === "none");
    standin.control.insertRows("note_labels", [
      { note_id: none?.id, label_id: work, user_id: ada },
    ]);
    await waitForFeed((state) => titles(state).join() === "both,only work,none");
    expect(feed.getState().matchingNoteIds).toHaveLength(3);
  });

  it("a failed match drops the pre-filter for that load", async () => {
    const { work } = seedLabelled();
    const feed = await startedFeed(await signedIn());
    standin.control.injectFault({ match: "/rest/v1/note_labels", status: 500 });
    feed.setLabelFilter(new Set([work]), "and");
    await waitForFeed((state) => notesRequests().length > 0 && !state.matchingNoteIds);
    expect(titles(feed.getState())).toEqual(["both", "only work", "none"]);
  });
});

describe("search", () => {
  it('finds "%" and "_" literally, in the current view only', async () => {
    seedNotes(ada, ["100% done", "1000 done", "a_b", "axb"]);
    seedNotes(ada, ["old 100%"], { archived_at: "2025-03-02T00:00:00Z" });
    const feed = await startedFeed(await signedIn());
    feed.setSearchText("%");
    await waitForFeed((state) => state.searchResults !== null);
    expect(feed.getState().searchResults?.map((note) => note.title)).toEqual(["100% done"]);
    feed.setSearchText("_");
    await waitForFeed((state) => state.searchResults?.[0]?.title === "a_b");
    expect(feed.getState().searchResults).toHaveLength(1);
    feed.setViewMode("archived");
    feed.setSearchText("100%");
    await waitForFeed((state) => state.searchResults?.[0]?.title === "old 100%");
    feed.setSearchText("   ");
    await waitForFeed((state) => state.searchResults === null);
  });

  it("a failed search keeps the results shown and says so until a search answers", async () => {
    seedNotes(ada, ["100% done", "1000 done", "axb"]);
    const feed = await startedFeed(await signedIn());
    feed.setSearchText("done");
    await waitForFeed((state) => state.searchResults?.length === 2);
    standin.control.injectFault({ match: "title=ilike", method: "GET", status: 500 });
    feed.setSearchText("done!");
    await waitForFeed((state) => state.searchFailed);
    expect(feed.getState().searchResults?.map((note) => note.title)).toEqual([
      "100% done",
      "1000 done",
    ]);
    feed.setSearchText("axb");
    await waitForFeed((state) => !state.searchFailed);
    expect(feed.getState().searchResults?.map((note) => note.title)).toEqual(["axb"]);
  });
});

describe("realtime", () => {
  it("subscribes to the user's rows of the four tables", async () => {
    await startedFeed(await signedIn());
    const [channel] = standin.control.realtimeChannels();
    expect(channel.topic).toBe("realtime:notes-updates");
    expect(channel.bindings.map(({ table, event, filter }) => [table, event, filter])).toEqual(
      ["notes", "note_labels", "labels", "tasks"].map((table) => [table, "*", `user_id=eq.${ada}`]),
    );
  });

  it("in the active view: inserts go first, archiving and deleting remove", async () => {
    const [first, second] = seedNotes(ada, ["first", "second"]);
    const modules = await signedIn();
    const feed = await startedFeed(modules);
    seedNotes(ada, ["inserted"]);
    await waitForFeed((state) => titles(state)[0] === "inserted");
    standin.control.sql("UPDATE public.notes SET archived_at = now() WHERE id = $1", [first]);
    standin.control.sql("UPDATE public.notes SET title = 'renamed' WHERE id = $1", [second]);
    await waitForFeed((state) => titles(state).join() === "inserted,renamed");
    standin.control.sql("DELETE FROM public.notes WHERE id = $1", [second]);
    await waitForFeed((state) => titles(state).join() === "inserted");
    expect(feed.getState()).toMatchObject({ offset: 2, hasMore: false });
  });

  it("in the archived view: an insert changes nothing, nor does archiving an unloaded note", async () => {
    const [active] = seedNotes(ada, ["active"]);
    seedNotes(ada, ["archived"], { archived_at: "2025-03-02T00:00:00Z" });
    const modules = await signedIn();
    const feed = await startedFeed(modules);
    feed.setViewMode("archived");
    await waitForFeed((state) => titles(state).join() === "archived");
    await feed.channelSettled();
    await joined();
    seedNotes(ada, ["inserted"]);
    standin.control.sql("UPDATE public.notes SET archived_at = now() WHERE id = $1", [active]);
    await changesDelivered(modules);
    expect(titles(feed.getState())).toEqual(["archived"]);
  });

  it("assignments reload the notes, labels the labels, tasks the counts", async () => {
    const [note] = seedNotes(ada, ["note"]);
    const feed = await startedFeed(await signedIn());
    const [label] = standin.control.insertRows("labels", [{ user_id: ada, name: "fresh" }]);
    await waitForFeed((state) => state.labels.map((shown) => shown.name).join() === "fresh");
    expect(feed.getState().labelsById.get(String(label.id))?.name).toBe("fresh");
    standin.control.insertRows("note_labels", [
      { note_id: note, label_id: label.id, user_id: ada },
    ]);
    await waitForFeed((state) => state.notes[0].labels?.[0]?.name === "fresh");
    standin.control.insertRows("tasks", [
      { user_id: ada, note_id: note, status: "completed" },
      { user_id: ada, note_id: note, status: "triggered" },
      { user_id: ada, note_id: note, status: "dismissed" },
    ]);
    await waitForFeed((state) => state.taskCounts.get(note)?.total === 2);
    expect(feed.getState().taskCounts.get(note)).toEqual({ done: 1, total: 2 });
  });

  it("a status filter whose count falls to 0 is cleared", async () => {
    const [note] = seedNotes(ada, ["busy"], { status: "processing" });
    const feed = await startedFeed(await signedIn());
    feed.setStatusFilter("processing");
    expect(feed.getState().statusFilter).toBe("processing");
    standin.control.finishProcessing(note, "ready");
    await waitForFeed((state) => state.notes[0].status === "ready");
    expect(feed.getState().statusFilter).toBeNull();
  });
});

describe("two users", () => {
  it("the second never sees the first's notes or labels, read or live", async () => {
    seedNotes(ada, ["ada's note"]);
    standin.control.insertRows("labels", [{ user_id: ada, name: "ada's label" }]);
    seedNotes(bob, ["bob's note"]);
    const modules = await signedIn("bob@example.com");
    const feed = await startedFeed(modules);
    await waitForFeed((state) => state.labels !== undefined);
    expect(titles(feed.getState())).toEqual(["bob's note"]);
    expect(feed.getState().labels).toEqual([]);
    seedNotes(ada, ["ada's later note"]);
    standin.control.insertRows("labels", [{ user_id: ada, name: "ada's later label" }]);
    standin.control.sql("UPDATE public.notes SET title = 'changed' WHERE user_id = $1", [ada]);
    seedNotes(bob, ["bob's later note"]);
    await waitForFeed((state) => titles(state)[0] === "bob's later note");
    await changesDelivered(modules);
    expect(titles(feed.getState())).toEqual(["bob's later note", "bob's note"]);
    await feed.loadLabels();
    expect(feed.getState().labels).toEqual([]);
    feed.setSearchText("ada");
    await waitForFeed((state) => state.searchResults !== null);
    expect(feed.getState().searchResults).toEqual([]);
  });
});

describe("the snapshot", () => {
  it("leaving the active list keeps it; coming back shows it at once and reloads as many rows", async () => {
    seedNotes(ada, numbered(47));
    const modules = await signedIn();
    const feed = await startedFeed(modules);
    await feed.loadMoreNotes();
    await feed.loadMoreNotes();
    feed.setDateFilter("week");
    feed.recordScroll(640);
    feed.stop();
    store = new modules.NotesFeedStore(fakeSources());
    expect(store.getState()).toMatchObject({ loading: false, offset: 47, dateFilter: "week" });
    expect(store.getState().notes).toHaveLength(47);
    expect(store.takeRestoredScrollTop()).toBe(640);
    expect(store.takeRestoredScrollTop()).toBeNull();
    standin.control.clearRequests();
    await store.start();
    await vi.waitFor(() => expect(notesRequests()).toHaveLength(1), PATIENCE);
    expect(notesRequests()[0].query).toContain("limit=60");
  });

  it("a snapshot of 250 rows reloads 200", async () => {
    seedNotes(ada, numbered(210));
    const modules = await signedIn();
    modules.saveListSnapshot("notes:active", { ...snapshotOf([]), offset: 250 });
    store = new modules.NotesFeedStore(fakeSources());
    await store.start();
    await waitForFeed((state) => state.notes.length > 0);
    expect(store.getState()).toMatchObject({ offset: 200, hasMore: true });
  });

  it("a restored filter of failed uploads stays while such a recording waits", async () => {
    seedNotes(ada, ["only"]);
    const modules = await signedIn();
    modules.saveListSnapshot("notes:active", {
      ...snapshotOf([]),
      filters: { ...snapshotOf([]).filters, statusFilter: "uploadFailed" },
    });
    const feed = await startedFeed(
      modules,
      fakeSources({ pendingRows: vi.fn(() => [pendingRecording("failed")]) }),
    );
    expect(feed.getState().statusFilter).toBe("uploadFailed");
    expect(feed.getState().pendingRows).toHaveLength(1);
  });

  it("is not used after 300 s, and the archived view or an empty list removes it", async () => {
    seedNotes(ada, ["only"]);
    const modules = await signedIn();
    const feed = await startedFeed(modules);
    feed.stop();
    const later = Date.now() + 301_000;
    vi.spyOn(Date, "now").mockReturnValue(later);
    expect(new modules.NotesFeedStore(fakeSources()).getState().loading).toBe(true);
    vi.restoreAllMocks();
    const archived = new modules.NotesFeedStore(fakeSources());
    archived.setViewMode("archived");
    archived.stop();
    expect(modules.readListSnapshot("notes:active")).toBeNull();
  });
});

describe("side data", () => {
  const event = (id: string, endOffsetMs: number): CalendarEvent => ({
    id,
    title: id,
    start_time: new Date(Date.now() - 3_600_000).toISOString(),
    end_time: new Date(Date.now() + endOffsetMs).toISOString(),
    all_day: false,
    location: null,
    conference_url: null,
    source: "google",
    calendarName: "Google Calendar",
  });

  it("keeps the first 9 events that have not ended; a failed connection read makes the calendar unknown", async () => {
    const events = [event("ended", -1000), ...numbered(10, "e").map((id) => event(id, 60_000))];
    const sources = fakeSources({
      upcomingEvents: vi.fn(async () => events),
      calendarConnections: vi.fn(async () => [{ id: "c" }]),
    });
    const feed = await startedFeed(await signedIn(), sources);
    expect(sources.upcomingEvents).toHaveBeenCalledWith(120, 2);
    expect(feed.getState().upcomingEvents.map((shown) => shown.id)).toEqual(numbered(9, "e"));
    expect(feed.getState().hasCalendar).toBe(true);
    vi.mocked(sources.calendarConnections).mockRejectedValueOnce(new Error("down"));
    vi.mocked(sources.upcomingEvents).mockRejectedValueOnce(new Error("down"));
    await feed.loadUpcomingEvents();
    expect(feed.getState().hasCalendar).toBeNull();
    expect(feed.getState().upcomingEvents).toHaveLength(9);
  });

  it("refreshAll syncs by force, reloads, reads the device's rows and announces the resync", async () => {
    const pending = [pendingRecording("failed", 0), pendingRecording("pending", 1)];
    const sources = fakeSources({
      syncCalendars: vi.fn(async () => Promise.reject(new Error("sync down"))),
      pendingRows: vi.fn(() => pending),
    });
    const feed = await startedFeed(await signedIn(), sources);
    const announced = vi.fn();
    window.addEventListener("velka:calendars-resynced", announced);
    const syncing: boolean[] = [];
    const unsubscribe = feed.subscribe(() => syncing.push(feed.getState().syncing));
    await feed.refreshAll();
    unsubscribe();
    window.removeEventListener("velka:calendars-resynced", announced);
    expect(sources.syncCalendars).toHaveBeenCalledWith({ force: true });
    expect(sources.pendingRows).toHaveBeenLastCalledWith(ada);
    expect(announced).toHaveBeenCalledOnce();
    expect(syncing[0]).toBe(true);
    expect(syncing.at(-1)).toBe(false);
    expect(feed.getState().pendingRows).toEqual(pending);
    expect(notesRequests()).toHaveLength(1);
  });
});
