// The strike of a completed card in time: started at 120 ms, finished at 520 ms, and taken back
// at once when the item is reopened before it ends.
import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { i18nInit } from "../../platform/i18n";
import { NoteActionList } from "./NoteActionList";
import { UrgencyBadge } from "./UrgencyBadge";
import type { Task } from "./task-model";

vi.mock("./task-service", () => ({ writeTask: vi.fn(() => Promise.resolve(null)) }));
const { useTaskList } = await import("./use-task-list");

const task = (id: string, fields: Partial<Task> = {}): Task => ({
  id,
  user_id: "u",
  note_id: null,
  description: `Item ${id}`,
  urgency: "medium",
  status: "pending",
  created_at: "2026-01-01T00:00:00Z",
  ...fields,
});

function List({ initial }: { initial: Task[] }) {
  const list = useTaskList(() => initial);
  const [finished, setFinished] = useState<string[]>([]);
  return (
    <>
      <NoteActionList
        tasks={list.tasks}
        recentlyCompletedTaskIds={list.recentlyCompleted}
        onToggle={list.toggleTask}
        onOpen={() => undefined}
        onDismiss={list.dismissTask}
        onStrikeFinished={(id) => {
          setFinished((ids) => [...ids, id]);
          list.finishTaskStrike(id);
        }}
      />
      <output data-testid="finished">{finished.join(",")}</output>
    </>
  );
}

const strike = (id: string) =>
  document
    .querySelector(`[data-task-id="${id}"] [data-strike-progress]`)
    ?.getAttribute("data-strike-progress");
const card = (id: string) => document.querySelector(`[data-task-id="${id}"]`)!;
const headings = () => screen.queryAllByRole("heading").map((heading) => heading.textContent);

beforeAll(() => i18nInit());
beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("completing a card", () => {
  it("moves it under Completed at once, strikes it at 120 ms and finishes at 520 ms", () => {
    render(<List initial={[task("a"), task("b")]} />);
    expect(headings()).toEqual(["To Do (2)"]);
    fireEvent.click(card("a").querySelector('button[title="Mark as completed"]')!);
    expect(headings()).toEqual(["To Do (1)", "Completed"]);
    expect(card("a").getAttribute("data-status")).toBe("completed");
    expect(strike("a")).toBe("0");
    act(() => vi.advanceTimersByTime(119));
    expect(strike("a")).toBe("0");
    act(() => vi.advanceTimersByTime(1));
    expect(strike("a")).toBe("1");
    act(() => vi.advanceTimersByTime(399));
    expect(screen.getByTestId("finished").textContent).toBe("");
    act(() => vi.advanceTimersByTime(1));
    expect(screen.getByTestId("finished").textContent).toBe("a");
    act(() => vi.advanceTimersByTime(1000));
    expect(strike("a")).toBe("1");
    expect(screen.getByTestId("finished").textContent).toBe("a");
  });

  it("reopened before the strike ends, loses the strike at once and never reports its end", () => {
    render(<List initial={[task("a", { status: "triggered" })]} />);
    fireEvent.click(card("a").querySelector('button[title="Mark as completed"]')!);
    act(() => vi.advanceTimersByTime(200));
    expect(strike("a")).toBe("1");
    fireEvent.click(card("a").querySelector('button[title="Mark as pending"]')!);
    expect(strike("a")).toBe("0");
    expect(card("a").getAttribute("data-status")).toBe("pending");
    act(() => vi.advanceTimersByTime(1000));
    expect(screen.getByTestId("finished").textContent).toBe("");
    expect(headings()).toEqual(["To Do (1)"]);
  });

  it("shows a completed item from the start fully struck, and all-dismissed items not at all", () => {
    const { unmount } = render(
      <List initial={[task("a", { status: "completed", completed_at: "2026-01-02T10:00:00Z" })]} />,
    );
    expect(strike("a")).toBe("1");
    expect(headings()).toEqual(["Completed"]);
    unmount();
    render(<List initial={[task("x", { status: "dismissed" })]} />);
    expect(headings()).toEqual([]);
    expect(document.querySelector("[data-task-id]")).toBeNull();
  });
});

describe("UrgencyBadge", () => {
  it.each([
    ["critical", "text-red-600"],
    ["whenever", "text-gray-500"],
  ])("shows %j as stored, coloured %s", (urgency, colour) => {
    render(<UrgencyBadge urgency={urgency} />);
    const badge = screen.getByText(urgency);
    expect(badge.className).toContain(colour);
  });
});
