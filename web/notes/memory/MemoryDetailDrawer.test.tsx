import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { i18n, i18nInit } from "../../platform/i18n";
import { formatObservedDate, kindLabel } from "./detail-format";
import { MemoriesPage } from "./MemoriesPage";
import { MemoryDetailDrawer } from "./MemoryDetailDrawer";
import { board, deferred, fakeApi, item, scriptApi } from "./memory-fake-api";
import { renderInStore, storeProbe, watchConsole } from "./memory-test-support";

vi.mock("./memory-api", async (importOriginal) => ({
  ...(await importOriginal<typeof import("./memory-api")>()),
  memoryApi: (await import("./memory-fake-api")).fakeApi,
}));

beforeAll(() => {
  i18nInit();
});

beforeEach(() => {
  scriptApi([board("atlas", 10, [item("m1"), item("m2")])]);
});

const drawer = () => screen.getByRole("dialog");

function openMemory(memory: Record<string, unknown> = {}, citations: unknown[] = []) {
  fakeApi.get.mockResolvedValue({
    memory: { id: "m1", searchable_text: "Atlas ships in March", ...memory },
    citations: citations as never,
  });
  renderInStore(<MemoryDetailDrawer target={{ kind: "memory", id: "m1" }} onClose={() => {}} />);
  return screen.findByRole("heading", {
    name: String(memory.searchable_text ?? "Atlas ships in March"),
  });
}

describe("kind labels and dates", () => {
  it.each([
    [undefined, "Memory"],
    ["", "Memory"],
    ["fact", "Fact"],
    ["person", "Person"],
    ["widget", "Widget"],
  ])("kind %s reads %s", (kind, label) => {
    expect(kindLabel(kind, i18n.t)).toBe(label);
  });

  it("formats an observed date, and gives nothing for none or an unparsable one", () => {
    expect(formatObservedDate("2025-03-14T10:00:00Z")).toBe(
      new Date("2025-03-14T10:00:00Z").toLocaleDateString(undefined, {
        year: "numeric",
        month: "short",
        day: "numeric",
      }),
    );
    expect(formatObservedDate(null)).toBeNull();
    expect(formatObservedDate("not a date")).toBeNull();
  });
});

describe("MemoryDetail", () => {
  it("shows the kind, the confidence as a whole percentage, the observed date and the sources", async () => {
    await openMemory({ memory_kind: "decision", confidence: 0.876, observed_at: "2025-03-14" }, [
      {
        memory_item_id: "m1",
        note_id: "n1",
        transcript_char_start: 5,
        source_quote_redacted: "We ship",
      },
      { memory_item_id: "m1", note_id: "n2" },
    ]);
    expect(within(drawer()).getByText("Decision")).toBeInTheDocument();
    expect(within(drawer()).getByText("88%")).toBeInTheDocument();
    expect(within(drawer()).getByText(/^Observed /)).toBeInTheDocument();
    const links = within(drawer()).getAllByRole("link");
    expect(links.map((link) => link.getAttribute("href"))).toEqual(["/notes/n1", "/notes/n2"]);
    expect(links[1]).toHaveTextContent("Open source recording");
  });

  it("shows no percentage without a confidence and no observed line without a date", async () => {
    await openMemory({ observed_at: "soon" });
    expect(within(drawer()).queryByText(/%$/)).toBeNull();
    expect(within(drawer()).queryByText(/^Observed /)).toBeNull();
  });

  it('shows "not_found" for an answer without a memory', async () => {
    fakeApi.get.mockResolvedValue({ citations: [] });
    renderInStore(<MemoryDetailDrawer target={{ kind: "memory", id: "m1" }} onClose={() => {}} />);
    expect(await within(drawer()).findByText("not_found")).toBeInTheDocument();
  });

  it("cannot save a correction equal to the text apart from spaces; a new one applies at once", async () => {
    renderInStore(<MemoriesPage />);
    fireEvent.click(await screen.findByText("Memory m1"));
    await within(drawer()).findByRole("heading", { name: "Memory m1" });
    fireEvent.click(within(drawer()).getByRole("button", { name: /Edit memory/ }));
    const editor = within(drawer()).getByPlaceholderText("What this memory should say");
    expect(editor).toHaveValue("Memory m1");
    const save = within(drawer()).getByRole("button", { name: "Save changes" });
    fireEvent.change(editor, { target: { value: "  Memory m1 " } });
    expect(save).toBeDisabled();
    fireEvent.change(editor, { target: { value: "   " } });
    expect(save).toBeDisabled();
    fireEvent.change(editor, { target: { value: "  Atlas ships in April " } });
    fireEvent.click(save);
    await within(drawer()).findByRole("heading", { name: "Atlas ships in April" });
    expect(fakeApi.feedback).toHaveBeenCalledWith("correct", "m1", null, "Atlas ships in April");
    expect(document.querySelector('[data-board="atlas"]')).toHaveTextContent(
      "Atlas ships in April",
    );
    expect(await screen.findByText("Memory updated")).toBeInTheDocument();
  });

  it("keeps the editor and shows the failure under it; trying again clears it", async () => {
    await openMemory();
    fireEvent.click(within(drawer()).getByRole("button", { name: /Edit memory/ }));
    fireEvent.change(within(drawer()).getByRole("textbox"), { target: { value: "New" } });
    const pending = deferred<void>();
    fakeApi.feedback.mockRejectedValueOnce(new Error("")).mockReturnValueOnce(pending.promise);
    fireEvent.click(within(drawer()).getByRole("button", { name: "Save changes" }));
    expect(await within(drawer()).findByRole("alert")).toHaveTextContent("Save failed");
    expect(within(drawer()).getByRole("textbox")).toHaveValue("New");
    fireEvent.click(within(drawer()).getByRole("button", { name: "Save changes" }));
    expect(within(drawer()).queryByRole("alert")).toBeNull();
    expect(within(drawer()).getByRole("button", { name: "Saving…" })).toBeDisabled();
    await act(async () => pending.resolve());
  });

  it("starts a protected memory's editor empty, with the warning", async () => {
    await openMemory({ protection_mode: "protected", searchable_text: "Door code" });
    fireEvent.click(within(drawer()).getByRole("button", { name: /Edit memory/ }));
    expect(
      within(drawer()).getByText("Enter a public description only — never the protected value."),
    ).toBeInTheDocument();
    expect(
      within(drawer()).getByPlaceholderText("Updated public description (no secrets)"),
    ).toHaveValue("");
  });

  it("reveals a protected value into the drawer alone, never the console or the store", async () => {
    const SECRET = "vault-phrase-7781";
    const consoleText = watchConsole();
    await openMemory({ protection_mode: "protected", searchable_text: "Door code" });
    fakeApi.reveal.mockResolvedValueOnce({ value: SECRET });
    fireEvent.click(within(drawer()).getByRole("button", { name: "Reveal value" }));
    expect(await within(drawer()).findByText(SECRET)).toBeInTheDocument();
    expect(within(drawer()).queryByRole("button", { name: "Reveal value" })).toBeNull();

    expect(consoleText()).not.toContain(SECRET);
    const store = storeProbe.current!;
    expect(JSON.stringify(store)).not.toContain(SECRET);
    expect(JSON.stringify(await store.detail("m1"))).not.toContain(SECRET);
  });

  it("shows — for an empty value; a failed reveal keeps the button and its error until tried again", async () => {
    await openMemory({ protection_mode: "protected", searchable_text: "Door code" });
    fakeApi.reveal.mockResolvedValueOnce({ value: "x", error: "Locked for now" });
    const reveal = within(drawer()).getByRole("button", { name: "Reveal value" });
    fireEvent.click(reveal);
    expect(await within(drawer()).findByRole("alert")).toHaveTextContent("Locked for now");
    const pending = deferred<{ value: string }>();
    fakeApi.reveal.mockReturnValueOnce(pending.promise);
    fireEvent.click(reveal);
    expect(within(drawer()).queryByRole("alert")).toBeNull();
    expect(within(drawer()).getByRole("button", { name: "Revealing…" })).toBeDisabled();
    await act(async () => pending.resolve({ value: "" }));
    expect(within(drawer()).getByTestId("revealed-value")).toHaveTextContent("—");
    expect(fakeApi.reveal).toHaveBeenCalledTimes(2);
  });

  it("forgets at once, closing the drawer; a failed forget drops the store's data and reloads", async () => {
    const forgetting = deferred<void>();
    fakeApi.feedback.mockReturnValueOnce(forgetting.promise);
    renderInStore(<MemoriesPage />);
    fireEvent.click(await screen.findByText("Memory m1"));
    fireEvent.click(await within(drawer()).findByRole("button", { name: /Forget this memory/ }));
    fireEvent.click(screen.getByRole("button", { name: "Forget" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.queryByText("Memory m1")).toBeNull();
    expect(document.querySelector('[data-board="atlas"]')).toHaveTextContent("9");
    expect(fakeApi.feedback).toHaveBeenCalledWith("forget", "m1");

    await act(async () => forgetting.reject(new Error("offline")));
    await waitFor(() => expect(fakeApi.boards).toHaveBeenCalledTimes(2));
    expect(await screen.findByText("Memory m1")).toBeInTheDocument();
  });
});

describe("EntityDetail", () => {
  /** The entity's drawer beside the memories page, over a store that holds the graph. */
  async function openEntity(onClose = () => {}) {
    renderInStore(
      <>
        <MemoriesPage />
        <MemoryDetailDrawer target={{ kind: "entity", id: "e1" }} onClose={onClose} />
      </>,
    );
    await act(async () => storeProbe.current!.loadGraph());
    return within(drawer()).findByRole("heading", { name: "Maya Chen" });
  }

  it("shows the kind, summary, memories and sources of the entity", async () => {
    fakeApi.entity.mockResolvedValueOnce({
      entity: { entity_kind: "person", display_name: "Maya Chen", summary: "Leads Atlas" },
      memories: [{ id: "m1", searchable_text: "Maya leads Atlas", memory_kind: "fact" }],
      citations: [{ memory_item_id: "m1", note_id: "n9" }],
    });
    await openEntity();
    expect(fakeApi.entity).toHaveBeenCalledWith("e1");
    for (const text of ["Person", "Leads Atlas", "Maya leads Atlas", "Fact", "Open recording"]) {
      expect(within(drawer()).getByText(text)).toBeInTheDocument();
    }
    expect(within(drawer()).getByRole("link")).toHaveAttribute("href", "/notes/n9");
  });

  it("shows the answer's error in place of the content", async () => {
    fakeApi.entity.mockResolvedValueOnce({ error: "Entity not found", memories: [] });
    renderInStore(<MemoryDetailDrawer target={{ kind: "entity", id: "e1" }} onClose={() => {}} />);
    expect(await within(drawer()).findByText("Entity not found")).toBeInTheDocument();
  });

  it("renames, the unchanged name included, and relabels the entity's graph node", async () => {
    await openEntity();
    fireEvent.click(within(drawer()).getByRole("button", { name: "Rename entity" }));
    const input = within(drawer()).getByRole("textbox");
    expect(input).toHaveValue("Maya Chen");
    expect(within(drawer()).getByRole("button", { name: "Save" })).toBeEnabled();
    fireEvent.change(input, { target: { value: "  " } });
    expect(within(drawer()).getByRole("button", { name: "Save" })).toBeDisabled();
    fireEvent.change(input, { target: { value: " Maya Chen-Ortiz " } });
    fireEvent.click(within(drawer()).getByRole("button", { name: "Save" }));
    await within(drawer()).findByRole("heading", { name: "Maya Chen-Ortiz" });
    expect(fakeApi.updateEntity).toHaveBeenCalledWith("e1", "Maya Chen-Ortiz");
    expect(storeProbe.current?.graph?.nodes[0].label).toBe("Maya Chen-Ortiz");
  });

  it("keeps the editor on a failed rename with the error under it, cleared by the next try", async () => {
    await openEntity();
    fireEvent.click(within(drawer()).getByRole("button", { name: "Rename entity" }));
    fakeApi.updateEntity.mockResolvedValueOnce({ error: "Name taken" });
    fireEvent.click(within(drawer()).getByRole("button", { name: "Save" }));
    expect(await within(drawer()).findByRole("alert")).toHaveTextContent("Name taken");
    expect(within(drawer()).getByRole("textbox")).toHaveValue("Maya Chen");
    const renaming = deferred<{ error?: string }>();
    fakeApi.updateEntity.mockReturnValueOnce(renaming.promise);
    fireEvent.click(within(drawer()).getByRole("button", { name: "Save" }));
    expect(within(drawer()).queryByRole("alert")).toBeNull();
    await act(async () => renaming.reject(new Error("")));
    expect(within(drawer()).getByRole("alert")).toHaveTextContent("Rename failed");
  });

  it.each([
    ["an answer carrying an error", () => ({ error: "Refused" })],
    [
      "a failed call",
      () => {
        throw new Error("offline");
      },
    ],
  ])("deletes at once and drops the store's data after %s", async (_, answer) => {
    const deleting = deferred<void>();
    fakeApi.deleteEntity.mockImplementationOnce(async () => {
      await deleting.promise;
      return answer();
    });
    const onClose = vi.fn();
    await openEntity(onClose);
    fireEvent.click(within(drawer()).getByRole("button", { name: /Delete this entity/ }));
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(storeProbe.current!.graph!.nodes.map((node) => node.id)).toEqual(["memory:m1"]);
    expect(storeProbe.current!.graph!.edges).toEqual([]);
    expect(storeProbe.current!.boxes).toHaveLength(1);

    await act(async () => deleting.resolve());
    expect(storeProbe.current!.graph).toBeNull();
    await waitFor(() => expect(fakeApi.boards).toHaveBeenCalledTimes(2));
  });
});
