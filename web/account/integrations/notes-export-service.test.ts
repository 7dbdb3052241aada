import { FunctionsHttpError } from "@supabase/supabase-js";
import { beforeEach, describe, expect, it, vi } from "vitest";
import {
  normalizeObsidianFolder,
  notesExportService,
  OBSIDIAN_URL_LIMIT,
  obsidianNewUrl,
  sanitizeObsidianFileName,
  type ExportResult,
} from "./notes-export-service";

const invoke = vi.hoisted(() => vi.fn());
const invokePlugin = vi.hoisted(() => vi.fn());
vi.mock("../../platform/service", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../platform/service")>()),
  serviceClient: { functions: { invoke } },
}));
vi.mock("../../platform/native/commands", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../platform/native/commands")>()),
  invokePlugin,
}));

beforeEach(() => {
  invoke.mockReset();
  invokePlugin.mockReset().mockResolvedValue(undefined);
});

describe("sanitizeObsidianFileName", () => {
  it.each([
    ["Plan/Budget:Review?", "Plan Budget Review"],
    ["###", "Velka Note"],
    ["", "Velka Note"],
    [`  ${"a".repeat(199)} `, "a".repeat(120)],
    [`${"b".repeat(119)} c`, `${"b".repeat(119)} `],
    // Code points, not UTF-16 units: an emoji at the 120th place is kept whole.
    [`${"d".repeat(119)}😀e`, `${"d".repeat(119)}😀`],
    [`${"😀".repeat(121)}`, "😀".repeat(120)],
    ['a\\b%c*d|e"f<g>h^i[j]k', "a b c d e f g h i j k"],
  ])("%j -> %j", (title, fileName) => {
    expect(sanitizeObsidianFileName(title)).toBe(fileName);
  });
});

describe("obsidianNewUrl", () => {
  it("keeps folder separators literal and encodes each piece", () => {
    expect(
      obsidianNewUrl({
        title: "Weekly: sync",
        markdown: "# Hi & bye",
        folder: "/Work notes/2026/",
      }),
    ).toBe("obsidian://new?file=Work%20notes/2026/Weekly%20%20sync&content=%23%20Hi%20%26%20bye");
  });

  it("encodes a title whose 120th character is an emoji", () => {
    const title = `${"x".repeat(119)}😀 tail`;
    expect(obsidianNewUrl({ title, markdown: "x" })).toBe(
      `obsidian://new?file=${"x".repeat(119)}%F0%9F%98%80&content=x`,
    );
  });

  it("names only the file without a folder", () => {
    expect(obsidianNewUrl({ title: "Note", markdown: "x" })).toBe(
      "obsidian://new?file=Note&content=x",
    );
  });

  it("refuses a folder that leads out of the vault", () => {
    expect(() => obsidianNewUrl({ title: "N", markdown: "x", folder: "Journal/../.." })).toThrow(
      'A vault folder can\'t contain "..".',
    );
  });

  it("fails an address longer than one program argument takes, with a clear message", () => {
    const base = "obsidian://new?file=N&content=".length;
    const fits = "a".repeat(OBSIDIAN_URL_LIMIT - base);
    expect(obsidianNewUrl({ title: "N", markdown: fits })).toHaveLength(OBSIDIAN_URL_LIMIT);
    expect(() => obsidianNewUrl({ title: "N", markdown: `${fits}a` })).toThrow(
      "This note is too long to open in Obsidian.",
    );
    // Encoding counts: 50 000 "#" become 150 000 characters.
    expect(() => obsidianNewUrl({ title: "N", markdown: "#".repeat(50_000) })).toThrow();
  });
});

describe("normalizeObsidianFolder", () => {
  it.each([
    [" /Journal/ ", "Journal"],
    ["", ""],
    ["/", ""],
    ["Work\\2026//./notes", "Work/2026/notes"],
    [" a / b ", "a/b"],
    ["./x/.", "x"],
    ["..x/y..", "..x/y.."],
  ])("%j -> %j", (text, folder) => {
    expect(normalizeObsidianFolder(text)).toEqual({ folder, error: null });
  });

  it.each(["..", "a/../b", "a\\..", " .. /x"])("refuses %j", (text) => {
    expect(normalizeObsidianFolder(text)).toEqual({
      folder: null,
      error: 'A vault folder can\'t contain "..".',
    });
  });
});

describe("pushNotesToApp", () => {
  it("leaves out a summary that is not given and sends no transcript by default", async () => {
    invoke.mockResolvedValue({ data: { results: [] }, error: null });
    await notesExportService.pushNotesToApp("notion", ["n1"]);
    expect(invoke).toHaveBeenCalledWith("note-export-push", {
      body: { provider: "notion", noteIds: ["n1"], includeTranscript: false },
    });
  });
});

describe("exportNotesToApp", () => {
  const answer = (results: ExportResult[]) => ({ data: { results }, error: null });

  it("counts the Notion notes that went through", async () => {
    invoke.mockResolvedValue(
      answer([
        { status: "success", url: "https://n/1" },
        { status: "error", error: "no" },
        { status: "success" },
      ]),
    );
    const outcome = await notesExportService.exportNotesToApp({ provider: "notion" }, [
      "a",
      "b",
      "c",
    ]);
    expect(outcome).toMatchObject({ succeeded: 2, total: 3, error: null });
    expect(invokePlugin).not.toHaveBeenCalled();
  });

  it("answers every asked note as the total when the push fails", async () => {
    invoke.mockResolvedValue({ data: null, error: new Error("offline") });
    const outcome = await notesExportService.exportNotesToApp({ provider: "slack" }, [
      "a",
      "b",
      "c",
    ]);
    expect(outcome).toEqual({ succeeded: 0, total: 3, results: [], error: new Error("offline") });
  });

  it("opens each Obsidian note with Markdown, keeping the first failure and going on", async () => {
    invoke.mockResolvedValue(
      answer([
        { status: "success", title: "One", markdown: "1", folder: "Inbox" },
        { status: "success", markdown: "2" },
        { status: "success", title: "Empty", markdown: "" },
        { status: "success", title: "Three", markdown: "3" },
      ]),
    );
    invokePlugin.mockResolvedValueOnce(undefined).mockRejectedValueOnce("no handler");
    const outcome = await notesExportService.exportNotesToApp({ provider: "obsidian" }, ["a"]);
    expect(outcome).toMatchObject({
      succeeded: 2,
      total: 4,
      error: new Error("Couldn't open Obsidian."),
    });
    expect(invokePlugin.mock.calls.map(([, , args]) => (args as { url: string }).url)).toEqual([
      "obsidian://new?file=Inbox/One&content=1",
      "obsidian://new?file=Velka%20Note&content=2",
      "obsidian://new?file=Three&content=3",
    ]);
  });

  it("fails an Obsidian note whose folder leads out of the vault and opens the next", async () => {
    invoke.mockResolvedValue(
      answer([
        { status: "success", title: "Out", markdown: "1", folder: "../secrets" },
        { status: "success", title: "In", markdown: "2", folder: "Inbox" },
      ]),
    );
    const outcome = await notesExportService.exportNotesToApp({ provider: "obsidian" }, ["a"]);
    expect(outcome).toMatchObject({
      succeeded: 1,
      total: 2,
      error: new Error('A vault folder can\'t contain "..".'),
    });
    expect(invokePlugin).toHaveBeenCalledTimes(1);
  });
});

describe("connectObsidian", () => {
  it.each([
    [
      "a refused call",
      {
        data: null,
        error: new FunctionsHttpError(new Response('{"error":"Limit reached"}', { status: 400 })),
      },
    ],
    ["an answer with an error", { data: { error: "Limit reached" }, error: null }],
  ])("takes the function's own text from %s", async (_case, reply) => {
    invoke.mockResolvedValue(reply);
    await expect(notesExportService.connectObsidian()).resolves.toEqual({
      connection: null,
      error: new Error("Limit reached"),
    });
  });
});
