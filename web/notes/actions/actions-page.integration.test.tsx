// The actions page against the service stand-in in jsdom: paging of completed items, the
// realtime channel of the user's items, and the snapshot a quick return starts from.
import { cleanup, configure, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Standin } from "../../../tools/service-standin";
import { i18nInit } from "../../platform/i18n";
import { PASSWORD, startPageStandin, stopPageStandin } from "../../platform/service/page-standin";

configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 20_000 });

let standin: Standin;
let ada: string;
/** The end markers observed now; `reveal` reports them visible. */
let observed: Array<(entries: Array<{ isIntersecting: boolean }>) => void> = [];

class FakeIntersectionObserver {
  constructor(private readonly callback: (entries: Array<{ isIntersecting: boolean }>) => void) {}
  observe() {
    observed.push(this.callback);
  }
  disconnect() {
    observed = observed.filter((callback) => callback !== this.callback);
  }
}
const reveal = () => observed.forEach((callback) => callback([{ isIntersecting: true }]));

beforeAll(async () => {
  standin = await startPageStandin();
  i18nInit();
});
afterAll(() => stopPageStandin(standin));
afterEach(() => cleanup());

beforeEach(async () => {
  standin.control.reset();
  observed = [];
  vi.stubGlobal("IntersectionObserver", FakeIntersectionObserver);
  ada = standin.control.addUser({ email: "ada@example.com", password: PASSWORD }).id;
  vi.resetModules();
  const { serviceClient } = await import("../../platform/service/client");
  await serviceClient.auth.signInWithPassword({ email: "ada@example.com", password: PASSWORD });
});

function seed(open: number, completed: number) {
  const minute = 60_000;
  const base = Date.parse("2026-01-01T00:00:00Z");
  return standin.control.insertRows("tasks", [
    ...Array.from({ length: open }, (_, index) => ({
      user_id: ada,
      description: `Open ${index}`,
      urgency: "medium",
    })),
    ...Array.from({ length: completed }, (_, index) => ({
      user_id: ada,
      description: `Done ${index}`,
      status: "completed",
      completed_at: new Date(base - index * minute).toISOString(),
    })),
  ]);
}

async function mountPage() {
  const { ActionsPage } = await import("./ActionsPage");
  // The auth context of the modules loaded against the stand-in.
  const { signedInAs } = await import("../../platform/providers/test-support");
  const Auth = signedInAs(ada);
  return render(
    <Auth>
      <MemoryRouter>
        <ActionsPage />
      </MemoryRouter>
    </Auth>,
  );
}

const completedReads = () =>
  standin.control
    .requests()
    .filter(
      (request) => request.path === "/rest/v1/tasks" && /status=eq\.completed/.test(request.query),
    );
const cards = () => document.querySelectorAll("[data-task-id]").length;
const shownTitles = () =>
  [...document.querySelectorAll("[data-task-id] p")].map((node) => node.firstChild?.textContent);

describe("completed items page by page", () => {
  it.each([
    [29, 0],
    [30, 1],
  ])("with %d completed, scrolling to the end asks %d more times", async (count, more) => {
    seed(2, count);
    await mountPage();
    await waitFor(() => expect(cards()).toBe(2 + count));
    expect(screen.getByText("2 pending")).toBeTruthy();
    reveal();
    await new Promise((resolve) => setTimeout(resolve, 300));
    expect(completedReads()).toHaveLength(1 + more);
    if (more) expect(completedReads()[1].query).toMatch(/offset=30/);
  });
});

describe("realtime changes of the user's items", () => {
  it("lists inserts, drops dismissals and deletions, and adds no unlisted update", async () => {
    const [listed, gone] = seed(2, 31).map((row) => row.id as string);
    await mountPage();
    await waitFor(() => expect(cards()).toBe(32));
    await waitFor(() => expect(standin.control.realtimeChannels()).toHaveLength(1));
    const [channel] = standin.control.realtimeChannels();
    expect(channel.topic).toBe("realtime:tasks-updates");
    expect(channel.bindings[0].filter).toBe(`user_id=eq.${ada}`);

    const oldest = standin.control
      .rows("tasks")
      .filter((row) => row.status === "completed")
      .sort((a, b) => String(a.completed_at).localeCompare(String(b.completed_at)))[0];
    standin.control.insertRows("tasks", [
      { user_id: ada, description: "Hidden", status: "dismissed" },
      { user_id: ada, description: "Fresh", urgency: "critical" },
    ]);
    standin.control.sql("UPDATE public.tasks SET status = 'dismissed' WHERE id = $1", [listed]);
    standin.control.sql("DELETE FROM public.tasks WHERE id = $1", [gone]);
    standin.control.sql("UPDATE public.tasks SET description = 'Changed' WHERE id = $1", [
      oldest.id,
    ]);
    await standin.control.realtimeSettled();
    await waitFor(() => expect(shownTitles()).toContain("Fresh"));
    expect(shownTitles()[0]).toBe("Fresh");
    expect(shownTitles()).not.toContain("Hidden");
    expect(shownTitles()).not.toContain("Changed");
    expect(cards()).toBe(31);
  });
});

describe("the snapshot", () => {
  it("brings the list back at once within 300 s and not after it", async () => {
    seed(1, 40);
    const first = await mountPage();
    await waitFor(() => expect(cards()).toBe(31));
    const scroller = screen.getByTestId("actions-scroll");
    scroller.scrollTop = 480;
    scroller.dispatchEvent(new Event("scroll"));
    first.unmount();

    await mountPage();
    expect(cards()).toBe(31);
    expect(screen.queryByRole("status")).toBeNull();
    expect(screen.getByTestId("actions-scroll").scrollTop).toBe(480);
    await waitFor(() => expect(completedReads().at(-1)?.query).toMatch(/limit=30/));
    cleanup();

    const now = Date.now();
    vi.spyOn(Date, "now").mockReturnValue(now + 301_000);
    await mountPage();
    expect(screen.getByRole("status")).toBeTruthy();
    await waitFor(() => expect(cards()).toBe(31));
  });

  it("is not left behind by an empty list", async () => {
    const first = await mountPage();
    await screen.findByText("No tasks yet");
    expect(screen.getByText("0 pending")).toBeTruthy();
    first.unmount();
    await mountPage();
    expect(screen.getByRole("status")).toBeTruthy();
  });
});
