import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  installFakeBridge,
  removeFakeBridge,
  type FakeBridge,
} from "../../platform/native/testing";
import { serviceClient } from "../../platform/service";
import {
  fetchStreamingToken,
  streamingSessionFactory,
  type StreamEvent,
  type StreamingSessionOptions,
} from "../../recording/streaming";
import { insertIntoOwnField, startDictationController } from "./dictation-controller";

vi.mock("../../recording/streaming", () => ({
  BackendPcmAudioSource: class {
    readonly source = "mic";
  },
  fetchStreamingToken: vi.fn(),
  streamingSessionFactory: { create: vi.fn() },
}));
vi.mock("../../platform/service", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../platform/service")>()),
  serviceClient: { functions: { invoke: vi.fn() } },
}));

class FakeSession {
  private subscriber: (event: StreamEvent) => void = () => undefined;
  open = vi.fn(async () => undefined);
  finalize = vi.fn(async () => undefined);
  cancel = vi.fn(async () => undefined);
  constructor(readonly options: StreamingSessionOptions) {}
  onEvent(subscriber: (event: StreamEvent) => void) {
    this.subscriber = subscriber;
    return () => undefined;
  }
  send(event: StreamEvent) {
    this.subscriber(event);
  }
}

const token = vi.mocked(fetchStreamingToken);
const create = vi.mocked(streamingSessionFactory.create);
const cleanUp = vi.mocked(serviceClient.functions.invoke);

let bridge: FakeBridge;
let sessions: FakeSession[];
let stop: () => void;

beforeEach(async () => {
  vi.useFakeTimers({ now: 1_000_000 });
  vi.resetAllMocks();
  vi.spyOn(console, "log").mockImplementation(() => undefined);
  sessions = [];
  create.mockImplementation((options) => {
    const session = new FakeSession(options);
    sessions.push(session);
    return session as never;
  });
  token.mockResolvedValueOnce("tok-1").mockRejectedValue(new Error("no token"));
  cleanUp.mockImplementation(async () => ({ data: null, error: new Error("down") }) as never);
  bridge = installFakeBridge()
    .handle("activity_set_self_field_focused", () => null)
    .handle("activity_insert_text", () => true)
    .handle("activity_overlay_dismiss", () => null);
  stop = startDictationController();
  await vi.advanceTimersByTimeAsync(0);
});

afterEach(() => {
  stop();
  removeFakeBridge();
  document.body.replaceChildren();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const signal = async (payload: unknown, ms = 0) => {
  bridge.emit("brimwatch://dictation", payload);
  await vi.advanceTimersByTimeAsync(ms);
};
const start = (target = "hud", openedHud = false) => signal({ phase: "start", target, openedHud });
const release = (ms = 0) => signal({ phase: "stop" }, ms);

const barEvents = () =>
  bridge
    .argsOf("plugin:event|emit")
    .map((args) => args as { event: string; payload: unknown })
    .filter(({ event }) => event === "brimwatch://dictation")
    .map(({ payload }) => payload);

describe("a dictation for the bar", () => {
  it("streams partial text, then sends the server's clean-up", async () => {
    cleanUp.mockResolvedValue({ data: { text: "Hello there, Ana." }, error: null } as never);
    await start();
    expect(sessions[0].options).toMatchObject({
      token: "tok-1",
      speechModel: "universal-3-5-pro",
      tailFlushMs: 250,
      finalizeTimeoutMs: 2500,
    });
    sessions[0].send({ kind: "partial", text: "hello" });
    sessions[0].send({ kind: "segment", text: "hello there" });
    sessions[0].send({ kind: "partial", text: " um  ana " });
    await release();
    expect(sessions[0].finalize).toHaveBeenCalled();
    expect(cleanUp).toHaveBeenCalledWith("clean-speech", {
      body: { text: "hello there um ana" },
    });
    expect(barEvents()).toEqual([
      { phase: "partial", text: "hello", target: "hud" },
      { phase: "partial", text: "hello there", target: "hud" },
      { phase: "partial", text: "hello there um ana", target: "hud" },
      { phase: "done", text: "Hello there, Ana.", target: "hud" },
    ]);
  });

  it.each([
    [
      "answers after 9 s",
      () => new Promise((r) => setTimeout(() => r({ data: { text: "Late." } }), 9_000)),
    ],
    ["answers blank", async () => ({ data: { text: "   " }, error: null })],
    ["fails", async () => ({ data: null, error: new Error("boom") })],
    ["throws", async () => Promise.reject(new Error("offline"))],
  ])("keeps the local clean-up when the server %s", async (_, answer) => {
    cleanUp.mockImplementation(answer as never);
    await start();
    sessions[0].send({ kind: "segment", text: "so um I think, , uh we should" });
    await release(9_000);
    expect(barEvents().at(-1)).toEqual({
      phase: "done",
      text: "so I think we should",
      target: "hud",
    });
  });

  it("dismisses the bar it opened when nothing was heard; else says done with nothing", async () => {
    await start("hud", true);
    await release();
    expect(bridge.argsOf("activity_overlay_dismiss")).toHaveLength(1);
    expect(barEvents()).toEqual([]);
    await start("hud", false);
    await release();
    expect(barEvents()).toEqual([{ phase: "done", text: "", target: "hud" }]);
    expect(cleanUp).not.toHaveBeenCalled();
  });

  it("reports a failed start with its message or the general one", async () => {
    create.mockImplementationOnce((options) => {
      const session = new FakeSession(options);
      session.open.mockRejectedValue(new Error(""));
      sessions.push(session);
      return session as never;
    });
    await start();
    expect(barEvents()).toEqual([
      { phase: "error", text: "Couldn't start dictation.", target: "hud" },
    ]);
  });
});

describe("runs", () => {
  it("a second start cancels the first, whose late events are dropped", async () => {
    await start();
    await start();
    expect(sessions[0].cancel).toHaveBeenCalled();
    sessions[0].send({ kind: "partial", text: "old" });
    sessions[1].send({ kind: "partial", text: "new" });
    await release();
    expect(sessions[0].finalize).not.toHaveBeenCalled();
    expect(barEvents()).toEqual([
      { phase: "partial", text: "new", target: "hud" },
      { phase: "done", text: "new", target: "hud" },
    ]);
  });

  it("a stop without a start, or a second stop, does nothing", async () => {
    await release();
    await start();
    await release();
    await release();
    expect(sessions[0].finalize).toHaveBeenCalledTimes(1);
    expect(barEvents()).toEqual([{ phase: "done", text: "", target: "hud" }]);
  });

  it("reuses a token younger than 55 s, then lets the session fetch its own", async () => {
    await vi.advanceTimersByTimeAsync(54_000);
    await start();
    await release();
    await vi.advanceTimersByTimeAsync(1_000);
    await start();
    expect(sessions.map((session) => session.options.token)).toEqual(["tok-1", undefined]);
    expect(token).toHaveBeenCalledTimes(2);
  });

  it("a finalize that fails cancels the session and still delivers the text", async () => {
    await start();
    sessions[0].finalize.mockRejectedValue(new Error("socket gone"));
    sessions[0].send({ kind: "segment", text: "kept" });
    await release();
    expect(sessions[0].cancel).toHaveBeenCalled();
    expect(barEvents().at(-1)).toEqual({ phase: "done", text: "kept", target: "hud" });
  });
});

describe("a dictation for the focused field", () => {
  async function dictate(text: string) {
    await start("field");
    sessions.at(-1)!.send({ kind: "segment", text });
    await release();
  }

  it.each([
    ["an input", () => Object.assign(document.createElement("input"), { value: "Hi" })],
    ["a textarea", () => Object.assign(document.createElement("textarea"), { value: "Hi" })],
  ])("goes into %s at the caret, with a space, and an input event", async (_, make) => {
    const field = make();
    document.body.append(field);
    field.focus();
    field.setSelectionRange(2, 2);
    const heard = vi.fn();
    field.addEventListener("input", heard);
    await dictate("there");
    expect(field.value).toBe("Hi there");
    expect(field.selectionStart).toBe(8);
    expect(heard).toHaveBeenCalledTimes(1);
    expect(bridge.argsOf("activity_insert_text")).toEqual([]);
    expect(barEvents()).toEqual([]);
  });

  it.each([
    ["at the selection inside it", true, "Dear thanks Ana,"],
    ["at its end when the selection is elsewhere", false, "Dear Ana, thanks"],
  ])("goes into an own contenteditable %s", async (_, inside, text) => {
    const editor = document.createElement("div");
    editor.contentEditable = "true";
    // jsdom does not compute it; a browser does.
    Object.defineProperty(editor, "isContentEditable", { value: true });
    editor.tabIndex = 0;
    editor.textContent = "Dear Ana,";
    const elsewhere = document.createElement("p");
    elsewhere.textContent = "outside";
    document.body.append(editor, elsewhere);
    editor.focus();
    const range = document.createRange();
    range.setStart((inside ? editor : elsewhere).firstChild!, 4);
    window.getSelection()!.removeAllRanges();
    window.getSelection()!.addRange(range);
    await dictate("thanks");
    expect(editor.textContent).toBe(text);
  });

  it("otherwise goes to the other application's field, appended", async () => {
    const readOnly = Object.assign(document.createElement("input"), { readOnly: true });
    document.body.append(readOnly);
    readOnly.focus();
    await dictate("hello there");
    expect(bridge.argsOf("activity_insert_text")).toEqual([
      { text: "hello there", dismiss: false, replaceMode: 4 },
    ]);
    expect(barEvents()).toEqual([]);
  });

  it.each([["checkbox"], ["button"]])("treats an input of type %s as no field", (type) => {
    const input = document.createElement("input");
    input.type = type;
    document.body.append(input);
    input.focus();
    expect(insertIntoOwnField("x")).toBe(false);
  });
});

describe("the own-field focus report", () => {
  it("tells the native core of each change once", async () => {
    const input = document.createElement("input");
    const button = document.createElement("button");
    document.body.append(input, button);
    input.focus();
    input.blur();
    input.focus();
    button.focus();
    await vi.advanceTimersByTimeAsync(0);
    expect(bridge.argsOf("activity_set_self_field_focused")).toEqual([
      { focused: false },
      { focused: true },
      { focused: false },
    ]);
  });
});

it("stops listening and cancels the current run when stopped", async () => {
  await start();
  stop();
  expect(sessions[0].cancel).toHaveBeenCalled();
  expect(bridge.listenerCount("brimwatch://dictation")).toBe(0);
});
