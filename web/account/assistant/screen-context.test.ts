import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { memoryApi, type QueryAnswer } from "../../notes/memory/memory-api";
import { removeFakeBridge } from "../../platform/native/testing";
import { installActivityDouble, snapshot, type ActivityDouble } from "./activity-test-support";
import { ASSISTANT_DEBUG_KEY } from "./assistant-debug";
import {
  buildThreadText,
  extractEntities,
  fuseCurrentContext,
  isOwnApp,
  lastLineSnippet,
  readScreen,
  redactForPrompt,
} from "./screen-context";

vi.mock("../../notes/memory/memory-api", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../../notes/memory/memory-api")>();
  return { ...actual, memoryApi: { ...actual.memoryApi, query: vi.fn() } };
});

const query = vi.mocked(memoryApi.query);
const TOKEN_24 = "aB3_dE6-gH9iJ2kL5mN8pQ1r";

describe("redactForPrompt", () => {
  it.each([
    ["a 6-digit number", "code 123456 sent", "code [number] sent", "code [number] sent"],
    ["a 5-digit number", "code 12345", "code 12345", "code 12345"],
    ["24 token characters", `key ${TOKEN_24}`, "key [token]", "key [token]"],
    ["23 token characters", `key ${TOKEN_24.slice(1)}`, `key ${TOKEN_24.slice(1)}`, null],
    [
      "an e-mail address",
      "mail ada.l+x@example.co.uk",
      "mail [email]",
      "mail ada.l+x@example.co.uk",
    ],
  ])("%s", (_, text, masked, withoutEmails) => {
    expect(redactForPrompt(text)).toBe(masked);
    if (withoutEmails !== null)
      expect(redactForPrompt(text, { emails: false })).toBe(withoutEmails);
  });
});

describe("buildThreadText", () => {
  it.each([
    ["no content", null, null],
    ["only chrome and one-character lines", "Search\nDONE\n\ninbox\nx\nSent\n", null],
    [
      "a lone 'sent' is chrome, 'sent foo' a header line taking the next line along",
      "Hello team,\nsent\nsent foo\nQuarterly numbers\nSee you then",
      "sent foo\nQuarterly numbers\n\nHello team,\nSee you then",
    ],
    [
      "'tomorrow' is no header; 'To:' and a bare 'Subject' are",
      "tomorrow we meet\nSubject\nLunch plans\nTo: Ada\nBring the notes",
      "Subject\nLunch plans\nTo: Ada\nBring the notes\n\ntomorrow we meet",
    ],
    [
      "a follower that is a header itself is not taken twice",
      "From: Ada\nTo: Grace\nThanks for the call",
      "From: Ada\nTo: Grace\nThanks for the call",
    ],
    [
      "e-mail addresses stay readable, long numbers are masked",
      "Reach me at ada@example.com\nOrder 1234567 ships, 12345 left",
      "Reach me at ada@example.com\nOrder [number] ships, 12345 left",
    ],
    ["a repeated line is taken once", "Ok then\nSee you\nOk then", "Ok then\nSee you"],
  ])("%s", (_, content, thread) => {
    expect(buildThreadText(content)).toBe(thread);
  });

  it("keeps the first 8 and the last 40 lines of a long body", () => {
    const lines = Array.from({ length: 60 }, (_, index) => `line ${index}`);
    const thread = buildThreadText(lines.join("\n"))!.split("\n");
    expect(thread).toEqual([...lines.slice(0, 8), ...lines.slice(20)]);
  });

  it("keeps the last 800 characters of a long line", () => {
    const line = `${"a ".repeat(450)}end`;
    expect(buildThreadText(line)).toBe(line.slice(-800));
  });

  it("still keeps the last 400 body characters behind a header block of 3000", () => {
    const header = Array.from({ length: 12 }, (_, index) =>
      `Subject: ${index} ${"word ".repeat(48)}`.trim(),
    );
    const body = Array.from({ length: 30 }, (_, index) => `message ${index} about the plan`);
    const thread = buildThreadText([...header, ...body].join("\n"))!;
    const headerText = header.join("\n");
    expect(headerText.length).toBeGreaterThan(2990);
    // The last header line takes the first body line along.
    expect(thread).toBe(`${headerText}\n${body[0]}\n\n${body.slice(1).join("\n").slice(-400)}`);
  });

  it("fits the body into the budget left by the header", () => {
    const body = Array.from({ length: 40 }, (_, index) => `message ${index} about the plan`);
    const thread = buildThreadText(["To: Ada", ...body].join("\n"), 1000)!;
    expect(thread).toHaveLength(1000);
    expect(thread.startsWith("To: Ada\nmessage 0")).toBe(true);
  });
});

describe("lastLineSnippet", () => {
  it.each([
    ["no text", "", null],
    [
      "the last line's first sentence",
      "Earlier line\nWe ship Friday. Then rest!",
      "We ship Friday.",
    ],
    ["carriage returns end lines too", "one\rtwo\r\n  ", "two"],
    ["an e-mail address is masked", "Write to ada@example.com today", "Write to [email] today"],
    [
      "at most 160 characters",
      `${"b".repeat(10)} ${"c ".repeat(100)}`,
      `${"b".repeat(10)} ${"c ".repeat(75)}`.trim(),
    ],
  ])("%s", (_, text, snippet) => {
    expect(lastLineSnippet(text)).toBe(snippet);
  });
});

describe("extractEntities", () => {
  it.each([
    [
      "five capitalised words give four and one",
      "Meeting With Ada Lovelace Tomorrow",
      ["Meeting With Ada Lovelace", "Tomorrow"],
    ],
    [
      "a noise word alone goes, a phrase beginning with it stays",
      "open google then Google Docs",
      ["Google Docs"],
    ],
    ["short and repeated phrases go", "Al met Ada and Ada met Bob", ["Ada", "Bob"]],
    [
      "without capitalised phrases: the first five long words",
      "the quick brown foxes jumped over lazy dogs",
      ["quick", "brown", "foxes", "jumped", "over"],
    ],
    [
      "at most six",
      "Aa1 b Bb2 c Cc3 d Dd4 e Ee5 f Ff6 g Gg7",
      ["Aa1", "Bb2", "Cc3", "Dd4", "Ee5", "Ff6"],
    ],
    ["no text", null, []],
  ])("%s", (_, text, entities) => {
    expect(extractEntities(text)).toEqual(entities);
  });
});

describe("isOwnApp", () => {
  it.each([
    ["Velka", true],
    ["velka-standin", true],
    ["Slack", false],
    ["", false],
    [null, false],
  ])("%s is %s", (app, own) => {
    expect(isOwnApp(app)).toBe(own);
  });
});

describe("reading the screen", () => {
  let native: ActivityDouble;
  const log = () => vi.spyOn(console, "log").mockImplementation(() => undefined);

  beforeEach(() => {
    native = installActivityDouble();
    query.mockResolvedValue({ answer: null, memories: [] });
  });
  afterEach(removeFakeBridge);

  it("makes no lookup without a snapshot and without a hint", async () => {
    log();
    const context = await fuseCurrentContext();
    expect(native.argsOf("activity_recent")).toEqual([{ minutes: 30, limit: 12 }]);
    expect(native.argsOf("activity_search")).toEqual([]);
    expect(query).not.toHaveBeenCalled();
    expect(context).toEqual({
      onScreen: {
        app: null,
        windowTitle: null,
        url: null,
        focusedName: null,
        focusedRole: null,
        snippet: null,
        thread: null,
      },
      localSnapshots: [],
      meetingMemories: [],
      cloudAnswer: null,
      cloudQuery: "",
    });
  });

  it("reads the newest foreign window and fuses both lookups", async () => {
    log();
    const hit = snapshot(9, { app: "Mail" });
    native.snapshots = [
      snapshot(3, { app: "Velka", content: "Our own window" }),
      snapshot(2, {
        app: "Slack",
        windowTitle: "Grace Hopper",
        focusedName: "Message",
        focusedRole: "textarea",
        url: "",
        content: "Grace Hopper\nCan you send the Atlas report by 123456789? Thanks.",
      }),
    ];
    native.searchHits = [hit];
    const memories = [{ id: "m1", searchable_text: "Atlas is due Friday", protection_mode: null }];
    query.mockResolvedValue({ answer: "Friday", memories } as QueryAnswer);

    const context = await fuseCurrentContext("reply to her");
    expect(context.onScreen).toEqual({
      app: "Slack",
      windowTitle: "Grace Hopper",
      url: null,
      focusedName: "Message",
      focusedRole: "textarea",
      thread: "Grace Hopper\nCan you send the Atlas report by [number]? Thanks.",
      snippet: "Can you send the Atlas report by [number]?",
    });
    expect(native.argsOf("activity_search")).toEqual([
      // A phrase runs on over a line break.
      { query: "reply to her Grace Hopper Message Slack Grace Hopper\nCan Atlas Thanks", limit: 8 },
    ]);
    expect(query).toHaveBeenCalledWith(
      "reply to her — Grace Hopper Message Slack Grace Hopper\nCan Atlas Thanks — Can you send the Atlas report by [number]?",
      8,
    );
    expect(context).toMatchObject({
      localSnapshots: [hit],
      meetingMemories: memories,
      cloudAnswer: "Friday",
    });
  });

  it("takes the program's own newest window when there is no other, and cuts the cloud query", async () => {
    log();
    native.snapshots = [
      snapshot(2, { app: "Velka", windowTitle: "Notes" }),
      snapshot(1, { app: "velka" }),
    ];
    const hint = "z".repeat(300);
    const context = await fuseCurrentContext(hint);
    expect(context.onScreen).toMatchObject({ app: "Velka", windowTitle: "Notes" });
    expect(context.cloudQuery).toBe(hint.slice(0, 240));
  });

  it("counts a failed memory query as no answer, but fails with a failed search", async () => {
    log();
    query.mockRejectedValue(new Error("memory request failed"));
    await expect(fuseCurrentContext("Atlas")).resolves.toMatchObject({
      meetingMemories: [],
      cloudAnswer: null,
      cloudQuery: "Atlas — Atlas",
    });
    native.fail("activity_search", "activity store not initialized");
    await expect(fuseCurrentContext("Atlas")).rejects.toBe("activity store not initialized");
    native.fail("activity_recent", "activity store not initialized");
    await expect(readScreen()).rejects.toBe("activity store not initialized");
  });

  it("logs window titles and field names only with the debug switch on", async () => {
    const lines = log();
    native.snapshots = [
      snapshot(1, {
        app: "Mail",
        windowTitle: "Salary review",
        focusedName: "Reply to Ada",
        content: "Hi there",
      }),
    ];
    await readScreen();
    localStorage.setItem(ASSISTANT_DEBUG_KEY, "1");
    await readScreen();
    const [quiet, verbose] = lines.mock.calls.map(([line]) => String(line));
    expect(quiet).toMatch(
      /^\[Brimwatch\] readScreen \d+ms app=Mail title=<13 chars> focused=<12 chars> thread=8chars snapshots=1$/,
    );
    expect(verbose).toMatch(/ title=Salary review focused=Reply to Ada thread=8chars /);
  });
});
