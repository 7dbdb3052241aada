import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Standin } from "../../../tools/service-standin";
import { PASSWORD, startPageStandin, stopPageStandin } from "../../platform/service/page-standin";

let standin: Standin;

beforeAll(async () => {
  standin = await startPageStandin();
});
afterAll(() => stopPageStandin(standin));

beforeEach(() => {
  standin.control.reset();
  vi.resetModules();
});

/** Signs a user with a seeded library in; answers the client and the library's ids. */
async function signedIn(email: string) {
  const { id } = standin.control.addUser({ email, password: PASSWORD, canUseMemory: true });
  const library = standin.control.seedMemoryLibrary(id);
  const { serviceClient } = await import("../../platform/service/client");
  await serviceClient.auth.signInWithPassword({ email, password: PASSWORD });
  const { memoryApi } = await import("./memory-api");
  return { memoryApi, library };
}

describe("memoryApi against the service", () => {
  it("reads the library and carries a forget out", async () => {
    const { memoryApi, library } = await signedIn("ada@example.com");
    const { boxes } = await memoryApi.boards();
    expect(boxes?.map((board) => [board.key, board.total])).toEqual([
      ["atlas", 10],
      ["secrets", 4],
      ["recent", 3],
    ]);
    expect((await memoryApi.reveal(library.memories.wifi)).value).toBe("atlas-guest-25");
    await expect(memoryApi.feedback("forget", library.memories.pilot)).resolves.toBeUndefined();
    expect((await memoryApi.boards()).boxes?.[2].total).toBe(2);
  });

  it("throws the service's own text for another user's id and for a failed action", async () => {
    const bob = standin.control.addUser({ email: "bob@example.com", password: PASSWORD });
    const bobs = standin.control.seedMemoryLibrary(bob.id);
    const { memoryApi, library } = await signedIn("ada@example.com");
    await expect(memoryApi.get(bobs.memories.door)).rejects.toThrow("Memory not found");
    await expect(memoryApi.deleteEntity(bobs.entities.maya)).rejects.toThrow("Entity not found");
    standin.control.failMemoryAction({ action: "entity_update", error: "Try again later" });
    await expect(memoryApi.updateEntity(library.entities.maya, "Maya")).rejects.toThrow(
      "Try again later",
    );
    standin.control.failMemoryAction({ action: "graph", inAnswer: true, error: "Rebuilding" });
    await expect(memoryApi.graph()).rejects.toThrow("Rebuilding");
  });
});
