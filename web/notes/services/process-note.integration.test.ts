import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Standin } from "../../../tools/service-standin";
import { PASSWORD, startPageStandin, stopPageStandin } from "../../platform/service/page-standin";

let standin: Standin;
let noteId: string;

beforeAll(async () => {
  standin = await startPageStandin();
});
afterAll(() => stopPageStandin(standin));

beforeEach(async () => {
  standin.control.reset();
  const { id } = standin.control.addUser({ email: "ada@example.com", password: PASSWORD });
  [{ id: noteId }] = standin.control.insertRows("notes", [{ user_id: id, status: "pending" }]) as [
    { id: string },
  ];
  vi.resetModules();
});

async function signedIn() {
  const { serviceClient } = await import("../../platform/service/client");
  await serviceClient.auth.signInWithPassword({ email: "ada@example.com", password: PASSWORD });
  standin.control.clearRequests();
  return import("./process-note");
}

const functionCalls = () =>
  standin.control.requests().filter((request) => request.path === "/functions/v1/process-note");

describe("processNote", () => {
  it.each([
    ["without force sends the note id alone", false, {}],
    ["with force adds force_retranscribe", true, { force_retranscribe: true }],
  ])("%s", async (_, force, extra) => {
    const { processNote } = await signedIn();
    await processNote(noteId, force);
    const [call] = functionCalls();
    expect(call.body).toEqual({ noteId, ...extra });
    expect(standin.control.rows("notes")[0].status).toBe("processing");
  });

  it.each([
    [
      "the function's own error",
      { status: 500, body: { error: "Quota used up" } },
      "Quota used up",
    ],
    [
      "JSON without error",
      { status: 502, body: { message: "gateway" } },
      "process-note failed (502)",
    ],
    ["an empty error", { status: 500, body: { error: "" } }, "process-note failed (500)"],
    ["a body that is not JSON", { status: 503, text: "<html>busy</html>" }, "Service Unavailable"],
  ])("a refusal with %s throws its message", async (_, answer, message) => {
    const { processNote } = await signedIn();
    standin.control.scriptFunction("process-note", { ...answer, times: 1 });
    await expect(processNote(noteId)).rejects.toThrow(message);
    expect(standin.control.rows("notes")[0].status).toBe("pending");
  });

  it("throws the service's 404 text for a note that is not the caller's", async () => {
    const { processNote } = await signedIn();
    await expect(processNote("00000000-0000-4000-8000-000000000000")).rejects.toThrow(
      "Note not found",
    );
  });

  it("needs a session before any request; a lost connection rejects as the fetch does", async () => {
    const { processNote } = await import("./process-note");
    await expect(processNote(noteId)).rejects.toThrow("Not authenticated");
    expect(functionCalls()).toEqual([]);
    const { processNote: signedInProcess } = await signedIn();
    standin.control.injectFault({ match: "/functions/v1/process-note", drop: true });
    await expect(signedInProcess(noteId)).rejects.toBeInstanceOf(TypeError);
  });
});
