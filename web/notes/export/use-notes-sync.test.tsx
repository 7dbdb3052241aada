// The sync flow with the notes-export service mocked: which way each number of connections goes,
// and what the user is told about each outcome.
import { act, fireEvent, render, screen } from "@testing-library/react";
import { useEffect } from "react";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ExportOutcome } from "../../account/integrations/notes-export-service";
import {
  installFakeBridge,
  removeFakeBridge,
  type FakeBridge,
} from "../../platform/native/testing";
import { useNotesSync, type NotesSync } from "./use-notes-sync";
import { exportConnection, exportOutcome } from "./export-test-support";

const service = vi.hoisted(() => ({
  listExportConnections: vi.fn(),
  exportNotesToApp: vi.fn(),
}));
vi.mock("../../account/integrations/notes-export-service", async (importOriginal) => ({
  ...(await importOriginal<object>()),
  notesExportService: service,
}));

/** The hook's latest answer, as the harness renders it. */
const latest: { current: NotesSync | null } = { current: null };
let bridge: FakeBridge;
let alert: ReturnType<typeof vi.spyOn>;

function Harness({ syncRef }: { syncRef: typeof latest }) {
  const sync = useNotesSync();
  useEffect(() => {
    syncRef.current = sync;
  });
  return (
    <>
      <p>{sync.exporting ? "exporting" : "idle"}</p>
      {sync.chooser}
    </>
  );
}

function renderHook() {
  render(
    <MemoryRouter initialEntries={["/"]}>
      <Routes>
        <Route path="/" element={<Harness syncRef={latest} />} />
        <Route path="/notion" element={<p>Notes applications</p>} />
      </Routes>
    </MemoryRouter>,
  );
}

const syncNotes = (ids: string[]) => act(() => latest.current!.syncNotes(ids));
const openedUrls = () => bridge.argsOf("plugin:opener|open_url");

beforeEach(() => {
  vi.clearAllMocks();
  bridge = installFakeBridge();
  bridge.handle("plugin:opener|open_url", () => null);
  alert = vi.spyOn(window, "alert").mockImplementation(() => undefined);
  service.exportNotesToApp.mockResolvedValue(exportOutcome({}));
});

afterEach(() => {
  removeFakeBridge();
  vi.restoreAllMocks();
});

describe("useNotesSync", () => {
  it("hands out the same sync function across renders, so that the rows given it skip drawing", async () => {
    service.listExportConnections.mockResolvedValue([
      exportConnection("notion"),
      exportConnection("slack"),
    ]);
    renderHook();
    const first = latest.current!.syncNotes;
    await syncNotes(["n1"]);
    expect(screen.getByRole("dialog", { name: "Sync to…" })).toBeInTheDocument();
    expect(latest.current!.syncNotes).toBe(first);
  });

  it("goes to the notes-applications page without a connection, also when the list fails", async () => {
    for (const answer of [
      () => service.listExportConnections.mockResolvedValueOnce([]),
      () => service.listExportConnections.mockRejectedValueOnce(new Error("offline")),
    ]) {
      answer();
      renderHook();
      await syncNotes(["n1"]);
      expect(screen.getByText("Notes applications")).toBeInTheDocument();
      document.body.innerHTML = "";
    }
    expect(service.exportNotesToApp).not.toHaveBeenCalled();
  });

  it("pushes to the one connection at once, with no summary and no transcript", async () => {
    const notion = exportConnection("notion");
    service.listExportConnections.mockResolvedValue([notion]);
    renderHook();
    await syncNotes(["n1", "n2"]);
    expect(service.exportNotesToApp).toHaveBeenCalledWith(notion, ["n1", "n2"]);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("offers several connections in the chooser and pushes the waiting notes to the chosen one", async () => {
    const slack = exportConnection("slack");
    service.listExportConnections.mockResolvedValue([exportConnection("notion"), slack]);
    renderHook();
    await syncNotes(["n1"]);
    expect(service.exportNotesToApp).not.toHaveBeenCalled();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Slack" })));
    expect(service.exportNotesToApp).toHaveBeenCalledWith(slack, ["n1"]);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("goes to the notes-applications page from the chooser's Add another…", async () => {
    service.listExportConnections.mockResolvedValue([
      exportConnection("notion"),
      exportConnection("slack"),
    ]);
    renderHook();
    await syncNotes(["n1"]);
    fireEvent.click(screen.getByRole("button", { name: "Add another…" }));
    expect(screen.getByText("Notes applications")).toBeInTheDocument();
  });

  it("refuses three notes to Obsidian with an alert and pushes nothing", async () => {
    service.listExportConnections.mockResolvedValue([exportConnection("obsidian")]);
    renderHook();
    await syncNotes(["n1", "n2", "n3"]);
    expect(alert).toHaveBeenCalledWith("Obsidian exports one note at a time.");
    expect(service.exportNotesToApp).not.toHaveBeenCalled();
  });

  it.each([
    [
      "two of three synced",
      exportOutcome({ succeeded: 2, total: 3, results: [] }),
      "Synced 2 of 3 notes",
    ],
    [
      "an overall error with nothing synced",
      exportOutcome({ succeeded: 0, error: new Error("Notion is down") }),
      "Notion is down",
    ],
    [
      "nothing synced: the first note's error",
      exportOutcome({ succeeded: 0, results: [{ status: "error", error: "Page too long" }] }),
      "Page too long",
    ],
    ["nothing synced and no text", exportOutcome({ succeeded: 0, results: [] }), "Sync failed."],
    [
      "an overall error after some synced",
      exportOutcome({ succeeded: 1, total: 2, error: new Error("Rate limited") }),
      "Rate limited",
    ],
  ])("alerts %s", async (_case, answer, text) => {
    service.listExportConnections.mockResolvedValue([exportConnection("notion")]);
    service.exportNotesToApp.mockResolvedValue(answer);
    renderHook();
    await syncNotes(["n1", "n2", "n3"]);
    expect(alert).toHaveBeenCalledWith(text);
  });

  it.each([
    ["notion", "https://notion.so/page-1", ["https://notion.so/page-1"]],
    ["slack", "http://example.com/plain", []],
    ["notion", "javascript:alert(1)", []],
  ])("opens a one-note %s result's page only when https (%s)", async (provider, url, opened) => {
    service.listExportConnections.mockResolvedValue([exportConnection(provider)]);
    service.exportNotesToApp.mockResolvedValue(
      exportOutcome({ results: [{ status: "success", url }] }),
    );
    renderHook();
    await syncNotes(["n1"]);
    expect(openedUrls()).toEqual(opened.map((address) => ({ url: address })));
    expect(alert).not.toHaveBeenCalled();
  });

  it("ignores a second sync while one runs", async () => {
    let finish: (answer: ExportOutcome) => void = () => undefined;
    service.listExportConnections.mockResolvedValue([exportConnection("notion")]);
    service.exportNotesToApp.mockReturnValue(new Promise((resolve) => (finish = resolve)));
    renderHook();
    const first = latest.current!.syncNotes(["n1"]);
    expect(await screen.findByText("exporting")).toBeInTheDocument();
    await syncNotes(["n2"]);
    await act(async () => {
      finish(exportOutcome({}));
      await first;
    });
    expect(service.exportNotesToApp).toHaveBeenCalledTimes(1);
    expect(screen.getByText("idle")).toBeInTheDocument();
  });
});
