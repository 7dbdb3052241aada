import { describe, expect, it } from "vitest";
import { appendCompletedPage, applyTaskChange, type TaskChange } from "./actions-model";
import { COMPLETED_PAGE_SIZE, completedReloadSize } from "./actions-service";
import type { Task } from "./task-model";

const task = (id: string, fields: Partial<Task> = {}): Task => ({
  id,
  user_id: "u",
  note_id: "n",
  description: id,
  urgency: "low",
  status: "completed",
  created_at: "2026-01-01T00:00:00Z",
  notes: { title: "Sync" },
  owner_profile: { display_name: "Grace" },
  ...fields,
});
const ids = (tasks: Task[]) => tasks.map((item) => item.id);
const page = (from: number, count: number) =>
  Array.from({ length: count }, (_, index) => task(`c${from + index}`));

describe("completedReloadSize", () => {
  it.each([
    [0, 30],
    [1, 30],
    [30, 30],
    [31, 60],
    [60, 60],
    [295, 300],
    [300, 300],
    [450, 300],
  ])("after %d shown fetches %d", (shown, size) => {
    expect(completedReloadSize(shown)).toBe(size);
  });
});

describe("appendCompletedPage", () => {
  it.each([
    [29, false],
    [30, true],
  ])("a page of %d leaves hasMore %j", (count, hasMore) => {
    const next = appendCompletedPage(
      { tasks: [], offset: 0, hasMore: true },
      page(0, count),
      COMPLETED_PAGE_SIZE,
    );
    expect([next.tasks.length, next.offset, next.hasMore]).toEqual([count, count, hasMore]);
  });

  it("adds only new ids from an overlapping page but advances by the whole page", () => {
    const listed = page(0, 30);
    const next = appendCompletedPage(
      { tasks: listed, offset: 30, hasMore: true },
      page(25, 30),
      COMPLETED_PAGE_SIZE,
    );
    expect(next.tasks).toHaveLength(55);
    expect(new Set(ids(next.tasks)).size).toBe(55);
    expect(next.offset).toBe(60);
  });

  it("keeps the same list when every row is listed already", () => {
    const listed = page(0, 3);
    const next = appendCompletedPage({ tasks: listed, offset: 3, hasMore: true }, page(0, 3), 30);
    expect(next.tasks).toBe(listed);
    expect([next.offset, next.hasMore]).toEqual([6, false]);
  });
});

describe("applyTaskChange", () => {
  const listed = [task("a", { status: "pending" }), task("b")];
  it.each<[string, TaskChange, string[], Partial<Task> | null]>([
    [
      "an update to dismissed removes the item",
      { eventType: "UPDATE", new: { id: "a", status: "dismissed" } },
      ["b"],
      null,
    ],
    [
      "an update of an unlisted item adds nothing",
      { eventType: "UPDATE", new: { id: "z", status: "pending" } },
      ["a", "b"],
      null,
    ],
    [
      "an update takes the row's columns and keeps the embedded objects",
      { eventType: "UPDATE", new: { id: "a", status: "completed", description: "renamed" } },
      ["a", "b"],
      {
        status: "completed",
        description: "renamed",
        notes: { title: "Sync" },
        owner_profile: { display_name: "Grace" },
      },
    ],
    ["a delete removes the item", { eventType: "DELETE", old: { id: "b" } }, ["a"], null],
    [
      "an insert is left to the caller's re-read",
      { eventType: "INSERT", new: { id: "c", status: "pending" } },
      ["a", "b"],
      null,
    ],
  ])("%s", (_case, change, expectedIds, firstFields) => {
    const next = applyTaskChange(listed, change);
    expect(ids(next)).toEqual(expectedIds);
    if (firstFields) expect(next[0]).toMatchObject(firstFields);
  });
});
