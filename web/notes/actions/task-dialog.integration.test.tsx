// The item dialog on a list of items against the service stand-in: due times saved as the same
// instant in UTC and put back when refused, and the hand-over to the default task application
// on this platform, where the device's own applications are never available.
import { cleanup, configure, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Standin } from "../../../tools/service-standin";
import { i18nInit } from "../../platform/i18n";
import { installFakeBridge, removeFakeBridge } from "../../platform/native/testing";
import { signedInAs } from "../../platform/providers/test-support";
import { PASSWORD, startPageStandin, stopPageStandin } from "../../platform/service/page-standin";
import type { Task } from "./task-model";

configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 20_000 });

let standin: Standin;
let ada: string;
let noteId: string;
let dueTaskId: string;
const DUE = "2030-03-04T05:06:00.000Z";

beforeAll(async () => {
  standin = await startPageStandin();
  i18nInit();
});
afterAll(() => stopPageStandin(standin));
afterEach(() => {
  cleanup();
  removeFakeBridge();
});

beforeEach(async () => {
  standin.control.reset();
  ada = standin.control.addUser({ email: "ada@example.com", password: PASSWORD }).id;
  noteId = String(
    standin.control.insertRows("notes", [{ user_id: ada, title: "Weekly sync" }])[0].id,
  );
  const [dueTask] = standin.control.insertRows("tasks", [
    {
      user_id: ada,
      note_id: noteId,
      description: "Send the deck",
      urgency: "high",
      time_to_trigger: DUE,
    },
  ]);
  dueTaskId = String(dueTask.id);
  installFakeBridge({
    commands: { reminders_available: () => false, things_installed: () => false },
  });
  vi.resetModules();
  const { serviceClient } = await import("../../platform/service/client");
  await serviceClient.auth.signInWithPassword({ email: "ada@example.com", password: PASSWORD });
});

function setDefaultProvider(provider: string | null, connected: string[] = []) {
  standin.control.insertRows("user_settings", [{ user_id: ada, default_task_provider: provider }]);
  for (const name of connected) {
    standin.control.sql(
      "INSERT INTO public.task_management_connections (user_id, provider) VALUES ($1, $2)",
      [ada, name],
    );
  }
}

/** The note's items in a list with the dialog open on the first one, as a page wires them. */
async function openDialog() {
  const { useTaskList } = await import("./use-task-list");
  const { loadNoteTasks } = await import("./task-service");
  const { TaskDetailDialog } = await import("./TaskDetailDialog");
  const { ToastProvider } = await import("../../platform/providers/ToastProvider");
  const initial = (await loadNoteTasks(noteId))!;
  const Auth = signedInAs(ada);

  function Page() {
    const list = useTaskList(() => initial);
    const task = list.tasks.find((item) => item.id === dueTaskId) ?? null;
    return (
      <>
        <output data-testid="listed">{JSON.stringify(list.tasks as Task[])}</output>
        <TaskDetailDialog
          task={task}
          onClose={() => undefined}
          onComplete={list.completeTask}
          onUncomplete={list.reopenTask}
          onDismiss={list.dismissTask}
          onUpdateDueDate={list.updateTaskDueDate}
        />
      </>
    );
  }
  render(
    <Auth>
      <ToastProvider>
        <MemoryRouter initialEntries={["/actions"]}>
          <Routes>
            <Route path="/actions" element={<Page />} />
            <Route path="/reminders" element={<p>task apps page</p>} />
          </Routes>
        </MemoryRouter>
      </ToastProvider>
    </Auth>,
  );
  await screen.findByRole("dialog");
}

const listed = (): Task[] => JSON.parse(screen.getByTestId("listed").textContent!) as Task[];
const storedTask = () => standin.control.rows("tasks").find((row) => row.id === dueTaskId)!;

describe("the due time", () => {
  it("is saved as the same instant in UTC and shown before any reload", async () => {
    setDefaultProvider(null);
    await openDialog();
    fireEvent.click(screen.getByRole("button", { name: "Change Due Date" }));
    const field = screen.getByLabelText("Due", { selector: "input" });
    fireEvent.change(field, { target: { value: "2031-07-08T09:10" } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    const expected = new Date(2031, 6, 8, 9, 10).toISOString();
    await waitFor(() => expect(screen.queryByLabelText("Due", { selector: "input" })).toBeNull());
    expect(new Date(String(storedTask().time_to_trigger)).toISOString()).toBe(expected);
    expect(listed()[0].time_to_trigger).toBe(expected);
    expect(screen.getByTestId("task-due").textContent).toContain("2031");
  });

  it("refused, goes back to the old time and says so, with the editor still open", async () => {
    setDefaultProvider(null);
    await openDialog();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    standin.control.injectFault({ match: "/rest/v1/tasks", method: "PATCH", status: 403 });
    fireEvent.click(screen.getByRole("button", { name: "Change Due Date" }));
    fireEvent.change(screen.getByLabelText("Due", { selector: "input" }), {
      target: { value: "2031-07-08T09:10" },
    });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await screen.findByText("Couldn't update the due date.");
    expect(new Date(String(listed()[0].time_to_trigger)).toISOString()).toBe(DUE);
    expect(new Date(String(storedTask().time_to_trigger)).toISOString()).toBe(DUE);
    expect((screen.getByLabelText("Due", { selector: "input" }) as HTMLInputElement).value).toBe(
      "2031-07-08T09:10",
    );
    expect(warn).toHaveBeenCalledWith("[actions] failed to update due date:", expect.anything());
  });
});

describe("the default task application on this platform", () => {
  it.each([
    ["no default", null, []],
    ["the device's reminders, though marked connected", "apple_reminders", []],
    ["Things", "things", []],
    ["a cloud provider without a connection", "todoist", ["linear"]],
  ])("with %s leads to the task-application settings", async (_case, provider, connected) => {
    localStorage.setItem("velka.reminders.appleConnected.v1", "1");
    localStorage.setItem("velka.reminders.thingsConnected.v1", "1");
    setDefaultProvider(provider, connected);
    await openDialog();
    const offer = await screen.findByRole("button", { name: /Add to your task app/ });
    fireEvent.click(offer);
    await screen.findByText("task apps page");
    localStorage.clear();
  });

  it("hands an item to Linear, shows the issue id and completes the item", async () => {
    setDefaultProvider("linear", ["linear"]);
    await openDialog();
    fireEvent.click(await screen.findByRole("button", { name: "Add to Linear" }));
    await screen.findByText("Created VEL-1 in Linear");
    await waitFor(() => expect(storedTask().status).toBe("completed"));
    expect(listed()[0].status).toBe("completed");
    const push = standin.control
      .requests()
      .find((request) => request.path === "/functions/v1/task-management-push");
    expect(push?.body).toEqual({ taskId: dueTaskId, provider: "linear" });
  });

  it("reports a refused hand-over and leaves the item open", async () => {
    setDefaultProvider("todoist", ["todoist"]);
    standin.control.scriptFunction("task-management-push", {
      status: 500,
      body: { error: "down" },
    });
    await openDialog();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    fireEvent.click(await screen.findByRole("button", { name: "Add to Todoist" }));
    await screen.findByText("Couldn't add to Todoist.");
    expect(screen.getByText("Couldn't add to Todoist")).toBeTruthy();
    expect(storedTask().status).toBe("pending");
    expect(warn).toHaveBeenCalledWith("[reminders] failed to add task:", expect.anything());
  });
});
