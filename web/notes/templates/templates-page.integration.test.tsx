// The templates page against the service stand-in in jsdom: creating a template (listed once
// beside its realtime insert, blank sections dropped), the drawer's modes and Escape, deleting
// the open template, and preference writes the service refuses.
import {
  cleanup,
  configure,
  fireEvent,
  render,
  screen,
  waitFor,
  within,
} from "@testing-library/react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Standin } from "../../../tools/service-standin";
import { i18nInit } from "../../platform/i18n";
import { PASSWORD, startPageStandin, stopPageStandin } from "../../platform/service/page-standin";

configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 20_000 });

let standin: Standin;
let ada: string;
let ownId: string;
/** How many built-in templates the stand-in seeds for every account. */
let seeded: number;

beforeAll(async () => {
  standin = await startPageStandin();
  i18nInit();
});
afterAll(() => stopPageStandin(standin));
afterEach(() => cleanup());

beforeEach(async () => {
  standin.control.reset();
  ada = standin.control.addUser({ email: "ada@example.com", password: PASSWORD }).id;
  seeded = standin.control.rows("summary_templates").length;
  standin.control.insertRows("summary_templates", [
    { user_id: null, name: "Sales call", category: "sales", created_at: "2026-01-01T00:00:00Z" },
  ]);
  const [own] = standin.control.insertRows("summary_templates", [
    {
      user_id: ada,
      name: "Retro",
      category: "meeting",
      sections: [{ title: "Wins", description: "what went well" }],
      created_at: "2026-01-02T00:00:00Z",
    },
  ]);
  ownId = String(own.id);
  vi.resetModules();
  const { serviceClient } = await import("../../platform/service/client");
  await serviceClient.auth.signInWithPassword({ email: "ada@example.com", password: PASSWORD });
});

async function mountPage() {
  const { TemplatesPage } = await import("./TemplatesPage");
  const { signedInAs } = await import("../../platform/providers/test-support");
  const Auth = signedInAs(ada);
  render(
    <Auth>
      <TemplatesPage />
    </Auth>,
  );
  await screen.findByRole("heading", { name: "Templates" });
  await waitFor(() => expect(standin.control.realtimeChannels()).toHaveLength(1));
}

const drawer = () => screen.queryByRole("dialog");
const tabCount = (name: RegExp) => screen.getByRole("tab", { name }).textContent;
const listedNames = () =>
  [...document.querySelectorAll("[data-template-id] .truncate.text-sm")].map((n) => n.textContent);

describe("creating a template", () => {
  it("stores it trimmed without blank sections and lists it once beside its realtime insert", async () => {
    await mountPage();
    fireEvent.click(screen.getAllByRole("button", { name: "New Template" })[0]);
    const panel = within(drawer()!);
    const create = panel.getByRole("button", { name: "Create" }) as HTMLButtonElement;
    fireEvent.change(panel.getByPlaceholderText("e.g. User Interview, Sprint Retro..."), {
      target: { value: "   " },
    });
    expect(create.disabled).toBe(true);
    fireEvent.change(panel.getByPlaceholderText("e.g. User Interview, Sprint Retro..."), {
      target: { value: "  Interview  " },
    });
    fireEvent.change(panel.getByPlaceholderText("Overview of the meeting and goals for it..."), {
      target: { value: "   " },
    });
    fireEvent.click(panel.getByRole("button", { name: "Add Section" }));
    const titles = panel.getAllByPlaceholderText("Section title");
    fireEvent.change(titles[1], { target: { value: "Notes" } });
    fireEvent.click(create);

    await waitFor(() =>
      expect(within(drawer()!).getByRole("button", { name: "Edit" })).toBeTruthy(),
    );
    const stored = standin.control
      .rows("summary_templates")
      .find((row) => row.name === "Interview");
    expect(stored).toMatchObject({
      context: null,
      category: "general",
      sections: [{ title: "Notes", description: "" }],
    });
    await standin.control.realtimeSettled();
    fireEvent.click(screen.getByRole("tab", { name: /My Templates/ }));
    await new Promise((resolve) => setTimeout(resolve, 200));
    expect(listedNames().filter((name) => name === "Interview")).toHaveLength(1);
    expect(tabCount(/My Templates/)).toContain("2");
  });
});

describe("a stored template with malformed sections", () => {
  it("lists it, and Save stores its well-formed sections and ends", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const [broken] = standin.control.insertRows("summary_templates", [
      {
        user_id: ada,
        name: "Untitled parts",
        category: "meeting",
        sections: [null, { description: "no title" }, { title: "Kept", description: "" }],
        created_at: "2026-01-03T00:00:00Z",
      },
    ]);
    await mountPage();
    fireEvent.click(screen.getByRole("tab", { name: /My Templates/ }));
    expect(screen.getByText("1 section: Kept")).toBeTruthy();
    expect(warn).toHaveBeenCalledWith(
      `[records] summary_templates ${String(broken.id)}: dropped 2 of 3 malformed entries`,
    );
    fireEvent.click(screen.getByText("Untitled parts"));
    fireEvent.click(within(drawer()!).getByRole("button", { name: "Edit" }));
    fireEvent.click(within(drawer()!).getByRole("button", { name: "Save" }));

    await waitFor(() =>
      expect(within(drawer()!).getByRole("button", { name: "Edit" })).toBeTruthy(),
    );
    const stored = standin.control.rows("summary_templates").find((row) => row.id === broken.id);
    expect(stored?.sections).toEqual([{ title: "Kept", description: "" }]);
    warn.mockRestore();
  });
});

describe("the drawer", () => {
  it.each([
    ["view", "closes", false],
    ["create", "closes", false],
    ["edit", "returns to the view", true],
  ])("Escape in mode %s %s", async (mode, _outcome, stillOpen) => {
    await mountPage();
    fireEvent.click(screen.getByRole("tab", { name: /My Templates/ }));
    if (mode === "create")
      fireEvent.click(screen.getAllByRole("button", { name: "New Template" })[0]);
    else if (mode === "edit") fireEvent.click(screen.getByRole("button", { name: "Edit" }));
    else fireEvent.click(screen.getByText("Retro"));
    expect(drawer()).not.toBeNull();
    fireEvent.keyDown(window, { key: "Escape" });
    if (!stillOpen) expect(drawer()).toBeNull();
    else {
      expect(within(drawer()!).getByRole("heading", { name: "Retro" })).toBeTruthy();
      expect(within(drawer()!).getByText("Sections (1)")).toBeTruthy();
    }
  });

  it("closes when its template is deleted", async () => {
    await mountPage();
    fireEvent.click(screen.getByRole("tab", { name: /My Templates/ }));
    fireEvent.click(screen.getByText("Retro"));
    fireEvent.click(within(drawer()!).getByRole("button", { name: "Delete" }));
    expect(screen.getByText('Delete "Retro"? This cannot be undone.')).toBeTruthy();
    fireEvent.click(
      within(screen.getByRole("alertdialog")).getByRole("button", { name: "Delete" }),
    );
    await waitFor(() => expect(drawer()).toBeNull());
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(standin.control.rows("summary_templates").some((row) => row.id === ownId)).toBe(false);
    expect(screen.getByText("No templates yet")).toBeTruthy();
  });
});

describe("search, chips and tabs", () => {
  it("count what the search and the chosen category leave, and a chip toggles back to all", async () => {
    await mountPage();
    expect([tabCount(/Recommended/), tabCount(/My Templates/)]).toEqual([
      `Recommended ${seeded + 1}`,
      "My Templates 1",
    ]);
    fireEvent.click(screen.getByRole("button", { name: "Sales" }));
    expect(tabCount(/My Templates/)).toBe("My Templates 0");
    fireEvent.click(screen.getByRole("tab", { name: /My Templates/ }));
    expect(screen.getByText("No matching templates")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Sales" }));
    expect(tabCount(/My Templates/)).toBe("My Templates 1");
    fireEvent.change(screen.getByPlaceholderText("Search templates..."), {
      target: { value: "well" },
    });
    expect(listedNames()).toEqual([]);
    fireEvent.change(screen.getByPlaceholderText("Search templates..."), {
      target: { value: "retro" },
    });
    expect(listedNames()).toEqual(["Retro"]);
  });
});

describe("preferences", () => {
  it.each([
    ["star", "Star", "Starred", "Failed to update starred templates:"],
    ["default", "Set as Default", "Default", "Failed to set default template:"],
  ])("a refused %s write restores the button", async (_case, before, after, logged) => {
    await mountPage();
    fireEvent.click(screen.getByText("Sales call"));
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    standin.control.injectFault({ match: "/rest/v1/user_template_prefs", status: 500 });
    fireEvent.click(within(drawer()!).getByRole("button", { name: before }));
    expect(within(drawer()!).getByRole("button", { name: after })).toBeTruthy();
    await waitFor(() =>
      expect(within(drawer()!).getByRole("button", { name: before })).toBeTruthy(),
    );
    expect(error).toHaveBeenCalledWith(logged, expect.anything());
    expect(standin.control.rows("user_template_prefs")).toEqual([]);
  });

  it("a starred own template stands in both tabs and the star is stored", async () => {
    await mountPage();
    expect(tabCount(/Recommended/)).toBe(`Recommended ${seeded + 1}`);
    fireEvent.click(screen.getByRole("tab", { name: /My Templates/ }));
    fireEvent.click(screen.getByRole("button", { name: "Star" }));
    await waitFor(() => expect(tabCount(/Recommended/)).toBe(`Recommended ${seeded + 2}`));
    await waitFor(() =>
      expect(standin.control.rows("user_template_prefs")[0]?.starred_template_ids).toEqual([ownId]),
    );
  });
});
