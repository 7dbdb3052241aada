// The label dialogs against the stand-in, as a user works them.
import { act, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Standin } from "../../../tools/service-standin";
import { PASSWORD, startPageStandin, stopPageStandin } from "../../platform/service/page-standin";

let standin: Standin;
let userId: string;
let labelIds: string[];

// Generous: the service and the page share a busy machine with other test files.
configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 20_000 });

beforeAll(async () => {
  standin = await startPageStandin();
});
afterAll(() => stopPageStandin(standin));

beforeEach(async () => {
  standin.control.reset();
  userId = standin.control.addUser({ email: "ada@example.com", password: PASSWORD }).id;
  labelIds = standin.control
    .insertRows(
      "labels",
      ["Work", "Home", "Ideas"].map((name, position) => ({ user_id: userId, name, position })),
    )
    .map((row) => String(row.id));
  vi.resetModules();
  const { serviceClient } = await import("../../platform/service/client");
  await serviceClient.auth.signInWithPassword({ email: "ada@example.com", password: PASSWORD });
  (await import("../../platform/i18n")).i18nInit();
  standin.control.clearRequests();
});

const labelPatches = () =>
  standin.control
    .requests()
    .filter((request) => request.method === "PATCH" && request.path === "/rest/v1/labels");

const rowNames = () =>
  screen.getAllByTestId("label-row").map((row) => within(row).getAllByText(/./)[0].textContent);

describe("LabelPicker", () => {
  async function openPicker(initial: string[], onConfirm = vi.fn(async () => undefined)) {
    const { LabelPicker } = await import("./LabelPicker");
    const onClose = vi.fn();
    render(
      <LabelPicker
        initialSelection={new Set(initial)}
        title="Edit labels"
        onConfirm={onConfirm}
        onClose={onClose}
      />,
    );
    await screen.findByRole("button", { name: /Work/ });
    return { onConfirm, onClose, done: screen.getByRole("button", { name: "Done" }) };
  }

  it("keeps confirm disabled until the choice differs, and confirms the choice", async () => {
    const user = userEvent.setup();
    const { onConfirm, onClose, done } = await openPicker([labelIds[0]]);
    expect(done).toBeDisabled();
    await user.click(screen.getByRole("button", { name: /Home/ }));
    expect(done).toBeEnabled();
    await user.click(screen.getByRole("button", { name: /Home/ }));
    expect(done).toBeDisabled();
    await user.click(screen.getByRole("button", { name: /Work/ }));
    await user.click(done);
    expect(onConfirm).toHaveBeenCalledWith(new Set());
    expect(onClose).toHaveBeenCalledOnce();
  });

  it("stays open with the choice kept when the confirm action fails", async () => {
    const user = userEvent.setup();
    const failing = vi.fn(async () => Promise.reject(new Error("no")));
    const { onClose, done } = await openPicker([], failing);
    await user.click(screen.getByRole("button", { name: /Ideas/ }));
    await user.click(done);
    expect(failing).toHaveBeenCalledWith(new Set([labelIds[2]]));
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByRole("button", { name: /Ideas/ })).toHaveAttribute("aria-pressed", "true");
    expect(done).toBeEnabled();
  });

  it("pre-fills the new label with the search text and appends the created label, chosen", async () => {
    const user = userEvent.setup();
    await openPicker([]);
    await user.type(screen.getByRole("searchbox", { name: "Search labels" }), "Travel ");
    expect(screen.getByText("No matches")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "New label" }));
    const name = screen.getByRole("textbox", { name: "Label name" });
    expect(name).toHaveValue("Travel ");
    await user.click(screen.getByRole("button", { name: "Teal" }));
    await user.click(screen.getByRole("button", { name: "Create" }));
    await waitFor(() => expect(screen.queryByRole("textbox", { name: "Label name" })).toBeNull());
    await user.clear(screen.getByRole("searchbox", { name: "Search labels" }));
    const rows = screen
      .getAllByRole("listitem")
      .map((item) => within(item).getByRole("button"))
      .map((button) => `${button.textContent} ${button.getAttribute("aria-pressed")}`);
    expect(rows).toEqual(["Work false", "Home false", "Ideas false", "Travel true"]);
    expect(standin.control.rows("labels").at(-1)).toMatchObject({
      name: "Travel",
      color: "teal",
      position: 3,
    });
  });

  it("shows the duplicate text when the name is taken and keeps the form", async () => {
    const user = userEvent.setup();
    await openPicker([]);
    await user.click(screen.getByRole("button", { name: "New label" }));
    await user.type(screen.getByRole("textbox", { name: "Label name" }), "Work{Enter}");
    expect(await screen.findByRole("alert")).toHaveTextContent(
      "A label with that name already exists",
    );
    await user.type(screen.getByRole("textbox", { name: "Label name" }), "!");
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

describe("LabelFilter", () => {
  it("passes every change to the host: toggles, the mode, Clear", async () => {
    const user = userEvent.setup();
    const { LabelFilter } = await import("./LabelFilter");
    const onChange = vi.fn();
    const view = render(
      <LabelFilter
        selected={new Set()}
        mode="and"
        onChange={onChange}
        onClose={vi.fn()}
        onManage={vi.fn()}
      />,
    );
    await user.click(await screen.findByRole("button", { name: /Home/ }));
    expect(onChange).toHaveBeenLastCalledWith(new Set([labelIds[1]]), "and");
    expect(screen.getByRole("button", { name: "Clear" })).toBeDisabled();
    view.rerender(
      <LabelFilter
        selected={new Set([labelIds[1]])}
        mode="and"
        onChange={onChange}
        onClose={vi.fn()}
        onManage={vi.fn()}
      />,
    );
    expect(screen.getByText("Show notes that have every selected label")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Any" }));
    expect(onChange).toHaveBeenLastCalledWith(new Set([labelIds[1]]), "or");
    await user.click(screen.getByRole("button", { name: "Clear" }));
    expect(onChange).toHaveBeenLastCalledWith(new Set(), "and");
  });
});

describe("LabelManager", () => {
  async function openManager() {
    const { LabelManager } = await import("./LabelManager");
    const onClose = vi.fn();
    render(<LabelManager onClose={onClose} />);
    await screen.findAllByTestId("label-row");
    return { onClose };
  }

  it("reorders by dragging; a drop where the drag began still rewrites every position", async () => {
    await openManager();
    const rows = () => screen.getAllByTestId("label-row");
    fireEvent.dragStart(rows()[0]);
    fireEvent.dragOver(rows()[0]);
    fireEvent.drop(rows()[0]);
    fireEvent.dragEnd(rows()[0]);
    await waitFor(() => expect(labelPatches()).toHaveLength(3));
    expect(labelPatches().map((request) => request.body)).toEqual([
      { position: 0 },
      { position: 1 },
      { position: 2 },
    ]);
    standin.control.clearRequests();
    fireEvent.dragStart(rows()[0]);
    fireEvent.dragOver(rows()[2]);
    expect(rowNames()).toEqual(["Home", "Ideas", "Work"]);
    fireEvent.dragEnd(rows()[2]);
    const storedOrder = () =>
      standin.control
        .rows("labels")
        .sort((a, b) => Number(a.position) - Number(b.position))
        .map((label) => label.name);
    await waitFor(() => expect(storedOrder()).toEqual(["Home", "Ideas", "Work"]));
    expect(labelPatches()).toHaveLength(3);
  });

  it("Escape and a click outside close only the open inner dialog, then the manager", async () => {
    const user = userEvent.setup();
    const { onClose } = await openManager();
    await user.click(screen.getAllByRole("button", { name: "Edit label" })[0]);
    expect(screen.getByRole("heading", { name: "Edit label" })).toBeInTheDocument();
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("heading", { name: "Edit label" })).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
    await user.click(screen.getAllByRole("button", { name: "Delete label" })[0]);
    expect(screen.getByRole("alertdialog")).toBeInTheDocument();
    await user.click(screen.getByTestId("confirm-dialog-backdrop"));
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
    await user.keyboard("{Escape}");
    expect(onClose).toHaveBeenCalledOnce();
  });

  it("saves an edit in place, refuses a taken name in the dialog, and creates at the end", async () => {
    const user = userEvent.setup();
    await openManager();
    await user.click(screen.getByRole("button", { name: /Home/ }));
    const name = screen.getByRole("textbox", { name: "Name" });
    await user.clear(name);
    expect(screen.getByTestId("label-preview")).toHaveTextContent("Label");
    expect(screen.getByRole("button", { name: "Save" })).toBeDisabled();
    await user.type(name, "Work");
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(await screen.findByText("A label with that name already exists")).toBeInTheDocument();
    expect(screen.getByRole("heading", { name: "Edit label" })).toBeInTheDocument();
    await user.clear(name);
    await user.type(name, "  Family ");
    await user.click(screen.getByRole("button", { name: "Purple" }));
    await user.click(screen.getByRole("button", { name: "Save" }));
    await waitFor(() => expect(screen.queryByRole("heading", { name: "Edit label" })).toBeNull());
    expect(rowNames()).toEqual(["Work", "Family", "Ideas"]);
    expect(screen.getByText("Purple")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "New label" }));
    await user.type(screen.getByRole("textbox", { name: "Name" }), "Later{Enter}");
    await waitFor(() => expect(rowNames()).toEqual(["Work", "Family", "Ideas", "Later"]));
    expect(standin.control.rows("labels").find((row) => row.name === "Later")).toMatchObject({
      color: "blue",
      position: 3,
    });
  });

  it("a failed delete keeps the row and shows the service's message", async () => {
    const user = userEvent.setup();
    await openManager();
    standin.control.injectFault({
      match: "/rest/v1/labels",
      method: "DELETE",
      status: 500,
      body: { message: "Labels are locked" },
    });
    await user.click(screen.getAllByRole("button", { name: "Delete label" })[1]);
    await act(async () => {
      await user.click(screen.getByRole("button", { name: "Delete" }));
    });
    expect(await screen.findByText("Labels are locked")).toBeInTheDocument();
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(rowNames()).toEqual(["Work", "Home", "Ideas"]);
  });
});
