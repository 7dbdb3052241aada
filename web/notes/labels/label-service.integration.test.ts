import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Standin } from "../../../tools/service-standin";
import { PASSWORD, startPageStandin, stopPageStandin } from "../../platform/service/page-standin";

let standin: Standin;
let userId: string;

beforeAll(async () => {
  standin = await startPageStandin();
});
afterAll(() => stopPageStandin(standin));

beforeEach(() => {
  standin.control.reset();
  userId = standin.control.addUser({ email: "ada@example.com", password: PASSWORD }).id;
  vi.resetModules();
});

async function signedIn() {
  const { serviceClient } = await import("../../platform/service/client");
  await serviceClient.auth.signInWithPassword({ email: "ada@example.com", password: PASSWORD });
  standin.control.clearRequests();
  return import("./label-service");
}

/** Table and procedure requests since the last clear, as "METHOD table". */
const tableRequests = () =>
  standin.control
    .requests()
    .filter((request) => request.path.startsWith("/rest/v1/"))
    .map((request) => `${request.method} ${request.path.slice("/rest/v1/".length)}`);

function seedNotes(count: number): string[] {
  const rows = Array.from({ length: count }, (_, index) => ({
    user_id: userId,
    title: `n${index + 1}`,
  }));
  return standin.control.insertRows("notes", rows).map((row) => String(row.id));
}

function seedLabels(names: string[]): string[] {
  const rows = names.map((name, position) => ({ user_id: userId, name, position }));
  return standin.control.insertRows("labels", rows).map((row) => String(row.id));
}

const assign = (pairs: Array<[noteId: string, labelId: string]>) =>
  standin.control.insertRows(
    "note_labels",
    pairs.map(([note_id, label_id]) => ({ note_id, label_id, user_id: userId })),
  );

describe("labelService list, create, remove", () => {
  it("a new label takes the count as position and shares it after a gap; ties order by name", async () => {
    const [, middle] = seedLabels(["b-first", "middle", "z-last"]);
    const { labelService } = await signedIn();
    await labelService.remove(middle);
    const created = await labelService.create("  a-new  ", "teal");
    expect(created).toMatchObject({ name: "a-new", color: "teal", position: 2, user_id: userId });
    expect((await labelService.list()).map((label) => [label.name, label.position])).toEqual([
      ["b-first", 0],
      ["a-new", 2],
      ["z-last", 2],
    ]);
  });

  it("refuses a blank name before any request, and any name without a user", async () => {
    const { labelService } = await signedIn();
    await expect(labelService.create("   ", "blue")).rejects.toThrow("Name required");
    expect(tableRequests()).toEqual([]);
    const { serviceClient } = await import("../../platform/service/client");
    await serviceClient.auth.signOut();
    standin.control.clearRequests();
    await expect(labelService.create("Work", "blue")).rejects.toThrow("Not authenticated");
    await expect(labelService.applyLabels("x", new Set())).rejects.toThrow("Not authenticated");
    expect(tableRequests()).toEqual([]);
  });

  it("a duplicate name rejects with the service error that reads as the duplicate text", async () => {
    seedLabels(["Work"]);
    const { labelService, labelSaveMessage } = await signedIn();
    const error = await labelService.create("Work", "red").catch((failure: unknown) => failure);
    expect(error).toMatchObject({ code: "23505" });
    expect(labelSaveMessage(error, "Couldn't create label")).toBe(
      "A label with that name already exists",
    );
    expect(await labelService.list()).toHaveLength(1);
  });

  it("reorder writes every position in the given order", async () => {
    const [a, b, c] = seedLabels(["a", "b", "c"]);
    const { labelService } = await signedIn();
    await labelService.reorder([c, a, b]);
    expect((await labelService.list()).map((label) => label.id)).toEqual([c, a, b]);
  });
});

describe("labelService.applyLabels", () => {
  it("with the current set sends only the read; with an empty set deletes every label", async () => {
    const [note] = seedNotes(1);
    const [work, home] = seedLabels(["work", "home"]);
    assign([
      [note, work],
      [note, home],
    ]);
    const { labelService } = await signedIn();
    await labelService.applyLabels(note, new Set([home, work]));
    expect(tableRequests()).toEqual(["GET note_labels"]);
    await labelService.applyLabels(note, new Set());
    expect(tableRequests()).toEqual(["GET note_labels", "GET note_labels", "DELETE note_labels"]);
    expect(await labelService.currentLabelIds(note)).toEqual(new Set());
  });

  it("adds and removes the difference; a failed insert deletes nothing", async () => {
    const [note] = seedNotes(1);
    const [work, home, idea] = seedLabels(["work", "home", "idea"]);
    assign([[note, work]]);
    const { labelService } = await signedIn();
    standin.control.injectFault({ match: "/rest/v1/note_labels", method: "POST", status: 500 });
    await expect(labelService.applyLabels(note, new Set([home]))).rejects.toMatchObject({
      message: "Injected fault",
    });
    expect(await labelService.currentLabelIds(note)).toEqual(new Set([work]));
    await labelService.applyLabels(note, new Set([home, idea]));
    expect(await labelService.currentLabelIds(note)).toEqual(new Set([home, idea]));
  });

  it("removeLabelFromNote removes that one assignment", async () => {
    const [note] = seedNotes(1);
    const [work, home] = seedLabels(["work", "home"]);
    assign([
      [note, work],
      [note, home],
    ]);
    const { labelService } = await signedIn();
    await labelService.removeLabelFromNote(note, work);
    expect(await labelService.currentLabelIds(note)).toEqual(new Set([home]));
  });
});

describe("labelService matching and counting", () => {
  it('"and" keeps notes carrying every label, "or" each carrying one, once', async () => {
    const [n1, n2, n3] = seedNotes(3);
    const [a, b, unused] = seedLabels(["a", "b", "unused"]);
    assign([
      [n1, a],
      [n2, a],
      [n2, b],
      [n3, b],
    ]);
    const { labelService } = await signedIn();
    expect(await labelService.noteIdsMatchingLabels([a, b], "and")).toEqual([n2]);
    expect(await labelService.noteIdsMatchingLabels([a, b], "or")).toEqual([n1, n2, n3]);
    expect(await labelService.noteIdsMatchingLabels([a, unused], "and")).toEqual([]);
    standin.control.clearRequests();
    expect(await labelService.noteIdsMatchingLabels([], "or")).toEqual([]);
    expect(tableRequests()).toEqual([]);
  });

  it("counts notes per label, leaving out labels on no note; failures count nothing", async () => {
    const [n1, n2] = seedNotes(2);
    const [a, b] = seedLabels(["a", "b"]);
    assign([
      [n1, a],
      [n2, a],
    ]);
    const { labelService } = await signedIn();
    expect(await labelService.noteCountsForLabels([a, b])).toEqual(new Map([[a, 2]]));
    expect(await labelService.noteCount(a)).toBe(2);
    expect(await labelService.noteCount(b)).toBe(0);
    standin.control.injectFault({ match: "/rest/v1/note_labels", status: 500, times: 2 });
    expect(await labelService.noteCount(a)).toBe(0);
    expect(await labelService.noteCountsForLabels([a])).toEqual(new Map());
    standin.control.clearRequests();
    expect(await labelService.noteCountsForLabels([])).toEqual(new Map());
    expect(tableRequests()).toEqual([]);
  });
});
