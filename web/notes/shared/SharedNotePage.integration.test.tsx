// The shared note page against the service stand-in in jsdom: refusals and broken answers, the
// summary tabs and title, and adding the note (once, already added, a failure's message).
import {
  act,
  cleanup,
  configure,
  fireEvent,
  render,
  screen,
  waitFor,
} from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Standin } from "../../../tools/service-standin";
import { i18nInit } from "../../platform/i18n";
import {
  signInPageClient,
  startPageStandin,
  stopPageStandin,
} from "../../platform/service/page-standin";
import { ADA, BOB, resetWithThreeUsers } from "./shared-test-support";

configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 20_000 });

const NOTE = "00000000-0000-4000-8000-0000000000a1";
const TOKEN = "tok/en 1";

let standin: Standin;

beforeAll(async () => {
  standin = await startPageStandin();
  i18nInit();
});
afterAll(() => stopPageStandin(standin));
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

beforeEach(() => {
  resetWithThreeUsers(standin);
  const { control } = standin;
  control.insertRows("notes", [
    { id: NOTE, user_id: ADA, title: "Roadmap", created_at: "2025-03-03T15:00:00Z" },
  ]);
  control.insertRows("note_summaries", [
    { note_id: NOTE, user_id: ADA, content: "- Ship it", created_at: "2025-03-03T15:01:00Z" },
  ]);
  control.insertRows("note_shares", [
    { note_id: NOTE, owner_id: ADA, share_token: TOKEN, invited_emails: ["bob@example.com"] },
  ]);
  vi.resetModules();
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});

async function openAs(email: string) {
  await signInPageClient(email);
  const { SharedNotePage } = await import("./SharedNotePage");
  render(
    <MemoryRouter initialEntries={[`/shared/${encodeURIComponent(TOKEN)}`]}>
      <Routes>
        <Route path="/shared/:token" element={<SharedNotePage />} />
        <Route path="/shared" element={<p>Shared list</p>} />
      </Routes>
    </MemoryRouter>,
  );
}

const addButton = () =>
  screen.getByRole("button", { name: /Add to my notes|Adding…|Added to your notes/ });
const imports = () =>
  standin.control.requests().filter((request) => request.path.endsWith("/import-shared-note"));

describe("reading the share", () => {
  it("shows the owner, the summary and the date to an invitee, asking with the token as sent", async () => {
    await openAs("bob@example.com");
    await screen.findByRole("heading", { name: "Roadmap" });
    expect(screen.getByTestId("owner-card").textContent).toBe("AAda Lovelaceada@example.com");
    expect(screen.getByRole("tab", { name: "Summary" }).getAttribute("aria-selected")).toBe("true");
    expect(screen.getByText("Ship it")).toBeTruthy();
    expect(screen.getByText("March 3, 2025")).toBeTruthy();
    const [read] = standin.control
      .requests()
      .filter((request) => request.path.endsWith("/get-shared-note"));
    expect(read.query).toContain(`token=${encodeURIComponent(TOKEN).replace(/%20/g, "+")}`);
  });

  it("tells a user the share does not invite that access is restricted, and leads back", async () => {
    await openAs("cy@example.com");
    await screen.findByRole("heading", {
      name: "Access restricted. This note is only accessible to invited people.",
    });
    expect(screen.queryByText("Ship it")).toBeNull();
    expect(screen.queryByRole("button", { name: "Add to my notes" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Go back" }));
    await screen.findByText("Shared list");
  });

  it.each([
    [
      "an answer that is not JSON",
      { status: 502, text: "<html>Bad gateway</html>" },
      "Failed to load shared note",
    ],
    [
      "a refusal with its own text",
      { status: 410, body: { error: "Share revoked" } },
      "Share revoked",
    ],
    ["a refusal without a text", { status: 500, body: {} }, "Failed to load note"],
    ["a success that is no object", { status: 200, body: null }, "Failed to load shared note"],
  ])("shows %s as its error", async (_case, answer, text) => {
    standin.control.scriptFunction("get-shared-note", answer);
    await openAs("bob@example.com");
    await screen.findByRole("heading", { name: text });
  });

  it("names tabs by templates given as arrays and shows a summary's own title", async () => {
    standin.control.scriptFunction("get-shared-note", {
      body: {
        note: { id: NOTE, title: "Roadmap", created_at: null },
        summaries: [
          { id: "s1", title: null, content: "One", summary_templates: [{ name: "Retro" }] },
          { id: "s2", title: "Q2 <plan>", content: "Two", summary_templates: { name: "Sales" } },
        ],
        owner: { id: ADA, display_name: null, email: "ada@example.com" },
      },
    });
    await openAs("bob@example.com");
    await screen.findByRole("heading", { name: "Roadmap" });
    // The owner's name comes from get_display_names when the answer has none.
    await waitFor(() =>
      expect(screen.getByTestId("owner-card").textContent).toBe("AAda Lovelaceada@example.com"),
    );
    fireEvent.click(screen.getByRole("tab", { name: "Sales" }));
    await screen.findByRole("heading", { name: "Q2 <plan>" });
    expect(screen.getByText("Two")).toBeTruthy();
    expect(screen.getByRole("tab", { name: "Retro" })).toBeTruthy();
  });
});

describe("adding the note", () => {
  it("starts one import for two quick presses and then shows it added", async () => {
    await openAs("bob@example.com");
    await screen.findByRole("heading", { name: "Roadmap" });
    fireEvent.click(addButton());
    fireEvent.click(addButton());
    await screen.findByRole("button", { name: "Added to your notes" });
    expect((addButton() as HTMLButtonElement).disabled).toBe(true);
    expect(imports()).toHaveLength(1);
    expect(
      standin.control.rows("notes").filter((note) => note.source_note_id === NOTE),
    ).toHaveLength(1);
  });

  it("shows a note added on an earlier visit as added at once", async () => {
    standin.control.insertRows("notes", [{ user_id: BOB, title: "Roadmap", source_note_id: NOTE }]);
    await openAs("bob@example.com");
    const added = await screen.findByRole("button", { name: "Added to your notes" });
    expect((added as HTMLButtonElement).disabled).toBe(true);
  });

  it("shows a failed import's message for 3.5 s and lets the user try again", async () => {
    standin.control.scriptFunction("import-shared-note", {
      status: 500,
      body: { error: "Storage is full" },
      times: 1,
    });
    await openAs("bob@example.com");
    await screen.findByRole("heading", { name: "Roadmap" });
    vi.useFakeTimers({ shouldAdvanceTime: true, toFake: ["setTimeout", "clearTimeout"] });
    fireEvent.click(addButton());
    expect((await screen.findByRole("alert")).textContent).toBe("Storage is full");
    expect((addButton() as HTMLButtonElement).disabled).toBe(false);
    await act(() => vi.advanceTimersByTimeAsync(3400));
    expect(screen.queryByRole("alert")).not.toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(200));
    expect(screen.queryByRole("alert")).toBeNull();
  });
});
