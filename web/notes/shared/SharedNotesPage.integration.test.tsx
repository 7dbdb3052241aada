// The shared notes list against the service stand-in in jsdom, on a fixed clock in New York: the
// shares inviting the user's address (in lower case, one's own included) with their owners'
// names, the date chips with a custom range, and a reload on focus that keeps the filters.
import {
  cleanup,
  configure,
  fireEvent,
  render,
  screen,
  waitFor,
  within,
} from "@testing-library/react";
import { MemoryRouter, Route, Routes, useParams } from "react-router";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Standin } from "../../../tools/service-standin";
import { i18nInit } from "../../platform/i18n";
import {
  signInPageClient,
  startPageStandin,
  stopPageStandin,
} from "../../platform/service/page-standin";
import { ADA, BOB, CY, resetWithThreeUsers } from "./shared-test-support";

configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 20_000 });

const originalTz = process.env.TZ;
process.env.TZ = "America/New_York";

const note = (n: number) => `00000000-0000-4000-8000-00000000000${n}`;
/** Wednesday 12 March 2025, 10:30 in New York. */
const NOW = new Date(2025, 2, 12, 10, 30);
const at = (day: number, hour: number) => new Date(2025, 2, day, hour).toISOString();

let standin: Standin;

beforeAll(async () => {
  standin = await startPageStandin();
  i18nInit();
});
afterAll(async () => {
  await stopPageStandin(standin);
  process.env.TZ = originalTz;
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

beforeEach(() => {
  resetWithThreeUsers(standin);
  const { control } = standin;
  control.insertRows("user_settings", [{ user_id: CY, display_name: "Cy Young" }]);
  control.insertRows("notes", [
    { id: note(1), user_id: ADA, title: "Roadmap" },
    { id: note(2), user_id: CY, title: "Budget" },
    { id: note(3), user_id: BOB, title: "Bob's own memo" },
    { id: note(4), user_id: ADA, title: "Not for Bob" },
    { id: note(5), user_id: ADA, title: "Last week" },
  ]);
  control.insertRows("note_shares", [
    {
      note_id: note(1),
      owner_id: ADA,
      share_token: "t/1",
      invited_emails: ["bob@example.com"],
      created_at: at(12, 9),
    },
    {
      note_id: note(2),
      owner_id: CY,
      share_token: "t2",
      invited_emails: ["bob@example.com"],
      created_at: at(12, 8),
    },
    {
      note_id: note(3),
      owner_id: BOB,
      share_token: "t3",
      invited_emails: ["bob@example.com"],
      created_at: at(11, 20),
    },
    {
      note_id: note(4),
      owner_id: ADA,
      share_token: "t4",
      invited_emails: ["cy@example.com"],
      created_at: at(12, 7),
    },
    {
      note_id: note(5),
      owner_id: ADA,
      share_token: "t5",
      invited_emails: ["bob@example.com"],
      created_at: at(3, 12),
    },
  ]);
  vi.resetModules();
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});

function SharePage() {
  return <p>Share {useParams().token}</p>;
}

async function openList(email = "bob@example.com") {
  await signInPageClient(email);
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(NOW);
  const { SharedNotesPage } = await import("./SharedNotesPage");
  render(
    <MemoryRouter initialEntries={["/shared"]}>
      <Routes>
        <Route path="/shared" element={<SharedNotesPage />} />
        <Route path="/shared/:token" element={<SharePage />} />
      </Routes>
    </MemoryRouter>,
  );
  await screen.findByRole("heading", { name: "Shared with Me" });
}

const rowTitles = () =>
  [...document.querySelectorAll("[data-share-token] .line-clamp-2")].map(
    (node) => node.textContent,
  );
const groupLabels = () =>
  screen.queryAllByRole("heading", { level: 2 }).map((node) => node.textContent);
const chip = (name: string | RegExp) => screen.getByRole("button", { name });

describe("the list", () => {
  it("lists the shares inviting the user, one's own too, by day with owners' names and times", async () => {
    await openList();
    await waitFor(() => expect(rowTitles()).toHaveLength(4));
    expect(groupLabels()).toEqual([
      "Today, Wednesday, March 12, 2025",
      "Yesterday, Tuesday, March 11, 2025",
      "Monday, March 3, 2025",
    ]);
    expect(rowTitles()).toEqual(["Roadmap", "Budget", "Bob's own memo", "Last week"]);
    const rows = [...document.querySelectorAll("[data-share-token]")];
    expect(rows.map((row) => row.querySelector(".truncate")?.textContent)).toEqual([
      "Ada Lovelace · 9:00 AM",
      "Cy Young · 8:00 AM",
      "Tue at 8:00 PM",
      "Ada Lovelace · Mar 3 at 12:00 PM",
    ]);
    fireEvent.click(rows[0]);
    await screen.findByText("Share t/1");
  });

  it("matches an address with capitals in lower case", async () => {
    const { serviceClient } = await import("../../platform/service/client");
    const getUser = serviceClient.auth.getUser.bind(serviceClient.auth);
    vi.spyOn(serviceClient.auth, "getUser").mockImplementation(async () => {
      const answer = await getUser();
      if (answer.data.user) answer.data.user.email = "Bob@Example.COM";
      return answer;
    });
    await openList();
    await waitFor(() => expect(rowTitles()).toHaveLength(4));
  });

  it("shows the empty texts with nothing shared and, filtered, a way to clear", async () => {
    await openList("ada@example.com");
    await screen.findByRole("heading", { name: "No shared notes" });
    fireEvent.click(chip("Today"));
    await screen.findByRole("heading", { name: "No matching notes" });
    fireEvent.click(chip("Clear filters"));
    await screen.findByRole("heading", { name: "No shared notes" });
    expect(chip("All").getAttribute("aria-pressed")).toBe("true");
  });
});

describe("filters", () => {
  it("applies a custom range and shows it on the chip as two short dates", async () => {
    await openList();
    await waitFor(() => expect(rowTitles()).toHaveLength(4));
    fireEvent.click(chip("Custom"));
    const picker = within(screen.getByRole("dialog"));
    const day11 = picker.getByRole("button", { name: new Date(2025, 2, 11).toDateString() });
    fireEvent.click(day11);
    fireEvent.click(day11);
    fireEvent.click(picker.getByRole("button", { name: "Apply" }));
    expect(chip(/Mar 11, 2025 – Mar 11, 2025/).getAttribute("aria-pressed")).toBe("true");
    expect(rowTitles()).toEqual(["Bob's own memo"]);
    fireEvent.click(chip("Clear"));
    expect(rowTitles()).toHaveLength(4);
    expect(chip("Custom")).toBeTruthy();
  });

  it("reloads on focus and keeps the search and the date filter", async () => {
    await openList();
    await waitFor(() => expect(rowTitles()).toHaveLength(4));
    fireEvent.change(screen.getByPlaceholderText("Search shared notes..."), {
      target: { value: "ROAD" },
    });
    fireEvent.click(chip("Today"));
    expect(rowTitles()).toEqual(["Roadmap"]);
    standin.control.insertRows("notes", [{ id: note(6), user_id: CY, title: "Road trip" }]);
    standin.control.insertRows("note_shares", [
      {
        note_id: note(6),
        owner_id: CY,
        share_token: "t6",
        invited_emails: ["bob@example.com"],
        created_at: at(12, 10),
      },
    ]);
    fireEvent.focus(window);
    await waitFor(() => expect(rowTitles()).toEqual(["Road trip", "Roadmap"]));
    expect((screen.getByPlaceholderText("Search shared notes...") as HTMLInputElement).value).toBe(
      "ROAD",
    );
    expect(chip("Today").getAttribute("aria-pressed")).toBe("true");
  });
});
