// The note menu's sync and deletion: where a sync goes for none, one or several connections,
// what its outcome tells (an https page opened, "Synced to {{name}}", "Sync failed."), and a
// refused deletion that stays on the note with an error toast.
import { act, render, renderHook, screen, waitFor, within } from "@testing-library/react";
import { useEffect, type ReactNode } from "react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type {
  ExportConnection,
  ExportOutcome,
} from "../../account/integrations/notes-export-service";
import { i18nInit } from "../../platform/i18n";
import { ToastProvider } from "../../platform/providers/ToastProvider";

const exports = vi.hoisted(() => ({
  listExportConnections: vi.fn<() => Promise<ExportConnection[]>>(),
  exportNotesToApp: vi.fn<() => Promise<ExportOutcome>>(),
}));
const opener = vi.hoisted(() => vi.fn(() => Promise.resolve()));
const deletion = vi.hoisted(() => vi.fn());

vi.mock("../../account/integrations/notes-export-service", async (original) => ({
  ...(await original<object>()),
  notesExportService: exports,
}));
vi.mock("../../platform/native/commands", async (original) => ({
  ...(await original<object>()),
  hasBridge: () => true,
  invokePlugin: opener,
}));
vi.mock("../services/note-deletion", () => ({ deleteNote: deletion }));

import { useNoteMenu } from "./use-note-menu";
import { exportConnection, exportOutcome } from "../export/export-test-support";

const visited: string[] = [];
function Where() {
  const { pathname } = useLocation();
  useEffect(() => {
    visited.push(pathname);
  }, [pathname]);
  return null;
}
const path = () => visited.at(-1);
const wrapper = ({ children }: { children: ReactNode }) => (
  <MemoryRouter initialEntries={["/notes/n1"]}>
    <ToastProvider>
      <Routes>
        <Route path="*" element={<Where />} />
      </Routes>
      {children}
    </ToastProvider>
  </MemoryRouter>
);

beforeAll(() => i18nInit());
beforeEach(() => {
  vi.clearAllMocks();
  vi.spyOn(window, "alert").mockImplementation(() => undefined);
});

async function sync(connections: ExportConnection[], answer?: ExportOutcome) {
  exports.listExportConnections.mockResolvedValue(connections);
  if (answer) exports.exportNotesToApp.mockResolvedValue(answer);
  const { result } = renderHook(() => useNoteMenu("n1"), { wrapper });
  await act(() => result.current.startSync());
  return result;
}

describe("syncing from the note menu", () => {
  it("goes to the notes-apps page without a connection", async () => {
    await sync([]);
    expect(path()).toBe("/notion");
    expect(exports.exportNotesToApp).not.toHaveBeenCalled();
  });

  it("asks which application when there are several", async () => {
    const result = await sync([exportConnection("notion"), exportConnection("slack")]);
    render(result.current.syncChooser);
    const chooser = screen.getByRole("dialog", { name: "Sync to…" });
    expect(
      within(chooser)
        .getAllByRole("button")
        .map((button) => button.textContent),
    ).toEqual(["Notion", "Slack", "Add another…"]);
    expect(exports.exportNotesToApp).not.toHaveBeenCalled();
  });

  it.each([
    [
      "opens an https page",
      "notion",
      exportOutcome({ results: [{ status: "success", url: "https://notion.so/p" }] }),
      null,
      "https://notion.so/p",
    ],
    [
      "reports a page address that is not https",
      "notion",
      exportOutcome({ results: [{ status: "success", url: "javascript:alert(1)" }] }),
      "Synced to Notion",
      null,
    ],
    [
      "never opens an Obsidian result",
      "obsidian",
      exportOutcome({ results: [{ status: "success", url: "https://x.io" }] }),
      "Synced to Obsidian",
      null,
    ],
    [
      "names an unknown application",
      "evernote",
      exportOutcome({}),
      "Synced to your notes app",
      null,
    ],
    [
      "says a refused note failed",
      "notion",
      exportOutcome({ succeeded: 0, results: [{ status: "error" }] }),
      "Sync failed.",
      null,
    ],
    [
      "gives the refusal's own text",
      "notion",
      exportOutcome({ succeeded: 0, results: [{ status: "error", error: "Page gone" }] }),
      "Page gone",
      null,
    ],
    [
      "gives the call's failure",
      "slack",
      exportOutcome({ succeeded: 0, results: [], error: new Error("Slack down") }),
      "Slack down",
      null,
    ],
  ])("with one connection %s", async (_case, provider, answer, alerted, opened) => {
    await sync([exportConnection(provider)], answer);
    expect(exports.exportNotesToApp).toHaveBeenCalledWith(exportConnection(provider), ["n1"]);
    if (alerted) expect(window.alert).toHaveBeenCalledWith(alerted);
    else expect(window.alert).not.toHaveBeenCalled();
    if (opened) expect(opener).toHaveBeenCalledWith("opener", "open_url", { url: opened });
    else expect(opener).not.toHaveBeenCalled();
  });
});

describe("deleting the note", () => {
  it("stays with an error toast when refused, and leaves for the list otherwise", async () => {
    deletion.mockResolvedValueOnce({ error: { message: "no" } });
    const { result } = renderHook(() => useNoteMenu("n1"), { wrapper });
    act(() => result.current.setAskDelete(true));
    await act(() => result.current.confirmDelete());
    expect(result.current.askDelete).toBe(false);
    expect(path()).toBe("/notes/n1");
    await screen.findByText("Couldn't delete the note.");

    deletion.mockResolvedValueOnce({ error: null });
    await act(() => result.current.confirmDelete());
    await waitFor(() => expect(path()).toBe("/"));
  });
});
