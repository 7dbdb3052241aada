// The hook's triggers on a page: mounting, window focus, the recording overlay closing, a change of
// the device's waiting recordings, the scroll area's restored offset, the derived values and the
// snapshot at unmounting.
import { act, configure, renderHook, waitFor } from "@testing-library/react";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Standin } from "../../../tools/service-standin";
import { PASSWORD, startPageStandin, stopPageStandin } from "../../platform/service/page-standin";

let standin: Standin;
let ada: string;

// Generous: the service and the page share a busy machine with other test files.
configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 20_000 });

beforeAll(async () => {
  standin = await startPageStandin();
});
afterAll(() => stopPageStandin(standin));

beforeEach(async () => {
  standin.control.reset();
  ada = standin.control.addUser({ email: "ada@example.com", password: PASSWORD }).id;
  standin.control.insertRows("notes", [
    { user_id: ada, title: "busy", status: "processing", created_at: new Date().toISOString() },
    { user_id: ada, title: "old", created_at: "2020-01-01T12:00:00Z" },
  ]);
  const [connection] = standin.control.sql(
    "INSERT INTO public.calendar_connections (user_id, provider) VALUES ($1, 'google') RETURNING id",
    [ada],
  );
  const hour = 3_600_000;
  standin.control.insertRows(
    "calendar_events",
    [
      ["Standup", hour, 2 * hour],
      ["Over", -1.5 * hour, -hour],
    ].map(([title, start, end]) => ({
      user_id: ada,
      calendar_connection_id: connection.id,
      title,
      start_time: new Date(Date.now() + Number(start)).toISOString(),
      end_time: new Date(Date.now() + Number(end)).toISOString(),
    })),
  );
  vi.resetModules();
  const { serviceClient } = await import("../../platform/service/client");
  await serviceClient.auth.signInWithPassword({ email: "ada@example.com", password: PASSWORD });
  const { pendingRecordingsStore } = await import("../../recording/pending-recordings");
  const row = pendingRecordingsStore.add({
    userId: ada,
    filePath: "/recordings/velka_recording_1.ogg",
    durationSec: 60,
    fileSize: 1000,
    sampleRate: 48000,
  });
  pendingRecordingsStore.markFailed(row.id, "Upload failed");
  pendingRecordingsStore.add({
    userId: "someone-else",
    filePath: "/recordings/velka_recording_2.ogg",
    durationSec: 60,
    fileSize: 1000,
    sampleRate: 48000,
  });
});

const notesReads = () =>
  standin.control.requests().filter((request) => request.path === "/rest/v1/notes").length;

async function mounted(overlayVisible = false) {
  const { useNotesFeed } = await import("./use-notes-feed");
  const view = renderHook((props: { overlayVisible: boolean }) => useNotesFeed(props), {
    initialProps: { overlayVisible },
  });
  await waitFor(() => expect(view.result.current.loading).toBe(false));
  return view;
}

describe("useNotesFeed", () => {
  it("reads the calendar and the user's waiting recordings through the default sources", async () => {
    const { result } = await mounted();
    // The connections and the events are two reads that answer in either order.
    await waitFor(() => {
      expect(result.current.hasCalendar).toBe(true);
      expect(result.current.upcomingEvents.map((event) => event.title)).toEqual(["Standup"]);
    });
    await waitFor(() => expect(result.current.pendingRows).toHaveLength(1));
    expect(result.current.pendingRows[0]).toMatchObject({ userId: ada, status: "failed" });
  });

  it("derives the groups and counts, and filters by status", async () => {
    const { result } = await mounted();
    expect(result.current.dayGroups.map((group) => group.notes.map((note) => note.title))).toEqual([
      ["busy"],
      ["old"],
    ]);
    expect(result.current.dayGroups[0].label).toMatch(/^Today, /);
    await waitFor(() => expect(result.current.pendingRows).toHaveLength(1));
    expect(result.current.statusCounts).toEqual({
      uploading: 0,
      processing: 1,
      uploadFailed: 1,
      serverFailed: 0,
    });
    act(() => result.current.store.setStatusFilter("processing"));
    expect(result.current.visibleNotes.map((note) => note.title)).toEqual(["busy"]);
    expect(result.current.visiblePendingRows).toEqual([]);
    expect(result.current.filtersActive).toBe(true);
  });

  it("reloads on window focus and when the recording overlay closes, not when it opens", async () => {
    const { rerender } = await mounted();
    standin.control.clearRequests();
    act(() => void window.dispatchEvent(new Event("focus")));
    await waitFor(() => expect(notesReads()).toBe(1));
    rerender({ overlayVisible: true });
    rerender({ overlayVisible: true });
    expect(notesReads()).toBe(1);
    rerender({ overlayVisible: false });
    await waitFor(() => expect(notesReads()).toBe(2));
  });

  it("shows a recording put aside in this tab at once, with no focus, and never one in flight", async () => {
    const { result } = await mounted();
    await waitFor(() => expect(result.current.pendingRows).toHaveLength(1));
    const { pendingRecordingsStore } = await import("../../recording/pending-recordings");
    const take = (name: string) =>
      pendingRecordingsStore.add({
        userId: ada,
        filePath: `/recordings/velka_recording_${name}.wav`,
        durationSec: 5,
        fileSize: 2000,
        sampleRate: 48000,
      });
    act(() => {
      const recording = take("running");
      pendingRecordingsStore.update(recording.id, { status: "recording" });
      const uploading = take("uploading");
      pendingRecordingsStore.update(uploading.id, { status: "uploading" });
    });
    expect(result.current.pendingRows).toHaveLength(1);
    act(() => void take("saved"));
    expect(result.current.pendingRows.map((row) => row.filePath)).toEqual([
      "/recordings/velka_recording_saved.wav",
      "/recordings/velka_recording_1.ogg",
    ]);
  });

  it("leaves a snapshot at unmounting whose scroll offset the next list area takes once", async () => {
    const first = await mounted();
    const area = document.createElement("div");
    act(() => first.result.current.onScroll({ currentTarget: { scrollTop: 320 } } as never));
    first.unmount();
    const second = await mounted();
    expect(second.result.current.notes.map((note) => note.title)).toEqual(["busy", "old"]);
    second.result.current.scrollAreaRef(area);
    expect(area.scrollTop).toBe(320);
    area.scrollTop = 0;
    second.result.current.scrollAreaRef(area);
    expect(area.scrollTop).toBe(0);
  });
});
