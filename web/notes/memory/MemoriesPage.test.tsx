import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { i18nInit } from "../../platform/i18n";
import { MemoriesPage } from "./MemoriesPage";
import { board, fakeApi, item, scriptApi } from "./memory-fake-api";
import { renderInStore, storeProbe, watchConsole } from "./memory-test-support";

vi.mock("./memory-api", async (importOriginal) => ({
  ...(await importOriginal<typeof import("./memory-api")>()),
  memoryApi: (await import("./memory-fake-api")).fakeApi,
}));

beforeAll(() => {
  i18nInit();
});

beforeEach(() => {
  scriptApi([board("atlas", 2, [item("m1"), item("m2")])]);
});

const boardCard = (key: string) => document.querySelector(`[data-board="${key}"]`) as HTMLElement;
const rows = (key: string) => within(boardCard(key)).getAllByRole("button");

describe("MemoriesPage", () => {
  it("loads each view once within 90 s across board → graph → board", async () => {
    renderInStore(<MemoriesPage />);
    await screen.findByText("Board atlas");
    fireEvent.click(screen.getByRole("button", { name: "Graph" }));
    await screen.findByTestId("memory-graph");
    fireEvent.click(screen.getByRole("button", { name: "Board" }));
    await screen.findByText("Board atlas");
    expect(fakeApi.boards).toHaveBeenCalledTimes(1);
    expect(fakeApi.graph).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole("button", { name: "Refresh" }));
    await waitFor(() => expect(fakeApi.boards).toHaveBeenCalledTimes(2));
  });

  it.each([
    [10, 6, 6, "+ 4 more"],
    [8, 8, 6, "+ 2 more"],
    [3, 3, 3, null],
  ])(
    "a board of total %s with %s items shows %s rows and %s",
    async (total, count, shown, more) => {
      const items = Array.from({ length: count }, (_, i) => item(`m${i}`));
      scriptApi([board("b", total, items)]);
      renderInStore(<MemoriesPage />);
      await screen.findByText("Board b");
      expect(rows("b")).toHaveLength(shown);
      expect(within(boardCard("b")).queryByText(/more$/)?.textContent ?? null).toBe(more);
      expect(within(boardCard("b")).getByText(String(total))).toBeInTheDocument();
    },
  );

  it("keeps the boards after a failed reload, shows no error and asks no more by itself", async () => {
    renderInStore(<MemoriesPage />);
    await screen.findByText("Board atlas");
    fakeApi.boards.mockRejectedValue(new Error("offline"));
    fireEvent.click(screen.getByRole("button", { name: "Refresh" }));
    await waitFor(() => expect(storeProbe.current?.boardsError).toBe("offline"));
    expect(screen.getByText("Board atlas")).toBeInTheDocument();
    expect(screen.queryByText("offline")).toBeNull();
    expect(fakeApi.boards).toHaveBeenCalledTimes(2);
  });

  it("shows a first failed load with Retry, which forces a load; the failure stays otherwise", async () => {
    fakeApi.boards.mockRejectedValueOnce(new Error("Service unavailable"));
    renderInStore(<MemoriesPage />);
    await screen.findByText("Service unavailable");
    await act(async () => undefined);
    expect(fakeApi.boards).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    await screen.findByText("Board atlas");
    expect(fakeApi.boards).toHaveBeenCalledTimes(2);
  });

  it.each([
    ["an empty list", { boxes: [] }],
    ["no list", {}],
  ])("shows the warming-up state for %s of boards", async (_, answer) => {
    fakeApi.boards.mockResolvedValue(answer);
    renderInStore(<MemoriesPage />);
    await screen.findByText("Your memory library is warming up.");
    expect(screen.queryByRole("button", { name: "Retry" })).toBeNull();
  });

  it("shows a graph with nodes but no edges, and the empty text for one without nodes", async () => {
    fakeApi.graph.mockResolvedValueOnce({ nodes: [], edges: [] });
    renderInStore(<MemoriesPage />);
    fireEvent.click(screen.getByRole("button", { name: "Graph" }));
    await screen.findByText("No connections yet.");
    fakeApi.graph.mockResolvedValueOnce({
      nodes: [{ id: "entity:e", ref_id: "e", kind: "entity", label: "Solo" }],
      edges: [],
    });
    fireEvent.click(screen.getByRole("button", { name: "Refresh" }));
    expect(await screen.findByText("Solo")).toBeInTheDocument();
  });

  it("loads the shown view again by itself when a note is deleted", async () => {
    renderInStore(<MemoriesPage />);
    await screen.findByText("Board atlas");
    act(() => {
      window.dispatchEvent(new Event("velka:note-deleted"));
    });
    await waitFor(() => expect(fakeApi.boards).toHaveBeenCalledTimes(2));
    await screen.findByText("Board atlas");
  });

  it("opens the drawer for a board item, and for a protected item of an ordinary board", async () => {
    scriptApi([board("atlas", 1, [item("p1", { protection_mode: "protected" })])]);
    renderInStore(<MemoriesPage />);
    fireEvent.click(await screen.findByText("Memory p1"));
    expect(await screen.findByRole("dialog")).toBeInTheDocument();
    expect(fakeApi.get).toHaveBeenCalledWith("p1");
    expect(fakeApi.reveal).not.toHaveBeenCalled();
  });
});

describe("secrets board", () => {
  const SECRET = "correct-horse-battery-42";

  beforeEach(() => {
    scriptApi([
      board(
        "vault",
        3,
        [
          item("s1", { searchable_text: "Door code", protection_mode: "protected" }),
          item("s2", { searchable_text: "Alarm PIN", protection_mode: "protected" }),
          item("plain", { searchable_text: "Keys are with Maya" }),
        ],
        "secrets",
      ),
    ]);
  });

  it("reveals a protected item in place once, and never opens the drawer", async () => {
    const consoleText = watchConsole();
    fakeApi.reveal.mockResolvedValue({ value: SECRET });
    renderInStore(<MemoriesPage />);
    const row = await screen.findByRole("button", { name: "Door code ••••" });
    fireEvent.click(row);
    fireEvent.click(row);
    await screen.findByText(`Door code: ${SECRET}`);
    fireEvent.click(screen.getByText(`Door code: ${SECRET}`));
    expect(fakeApi.reveal).toHaveBeenCalledTimes(1);
    expect(fakeApi.reveal).toHaveBeenCalledWith("s1");
    expect(screen.queryByRole("dialog")).toBeNull();

    expect(consoleText()).not.toContain(SECRET);
    expect(JSON.stringify(storeProbe.current)).not.toContain(SECRET);
  });

  it.each([
    ["an empty value", async () => ({ value: "" })],
    ["an answer with an error", async () => ({ value: SECRET, error: "Locked" })],
    [
      "a failed call",
      async () => {
        throw new Error("offline");
      },
    ],
  ])("shows the plain text after %s, and a second click sends nothing", async (_, answer) => {
    fakeApi.reveal.mockImplementation(answer);
    renderInStore(<MemoriesPage />);
    fireEvent.click(await screen.findByRole("button", { name: "Alarm PIN ••••" }));
    const plain = await screen.findByRole("button", { name: "Alarm PIN" });
    fireEvent.click(plain);
    expect(fakeApi.reveal).toHaveBeenCalledTimes(1);
    expect(screen.queryByText(SECRET, { exact: false })).toBeNull();
  });

  it("keeps a revealed value over a reload, and drops it when the board view is left", async () => {
    fakeApi.reveal.mockResolvedValue({ value: "1234" });
    renderInStore(<MemoriesPage />);
    fireEvent.click(await screen.findByRole("button", { name: "Door code ••••" }));
    await screen.findByText("Door code: 1234");
    fireEvent.click(screen.getByRole("button", { name: "Refresh" }));
    await waitFor(() => expect(fakeApi.boards).toHaveBeenCalledTimes(2));
    expect(screen.getByText("Door code: 1234")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Graph" }));
    fireEvent.click(screen.getByRole("button", { name: "Board" }));
    expect(await screen.findByRole("button", { name: "Door code ••••" })).toBeInTheDocument();
  });

  it("opens the drawer for an unprotected item of the secrets board", async () => {
    renderInStore(<MemoriesPage />);
    fireEvent.click(await screen.findByText("Keys are with Maya"));
    expect(await screen.findByRole("dialog")).toBeInTheDocument();
  });
});
