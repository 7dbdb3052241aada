import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { checkedMessageRows } from "./chat-records";

beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});
afterEach(() => vi.restoreAllMocks());

const row = { id: "r1", chat_id: "c1", role: "user", content: "Hi", status: "complete" };

describe("checkedMessageRows", () => {
  it.each<[string, unknown, string[]]>([
    ["well-formed rows", [row, { ...row, id: "r2", content: null }], ["r1", "r2"]],
    ["a row whose content is an object", [{ ...row, content: { text: "Hi" } }, row], ["r1"]],
    ["a row without role", [{ ...row, role: null }], []],
    ["a row whose id is a number", [{ ...row, id: 7 }], []],
    ["null", [null, row], ["r1"]],
    ["no list", null, []],
  ])("keeps the ids of %s", (_case, rows, ids) => {
    expect(checkedMessageRows(rows, "c1").map((kept) => kept.id)).toEqual(ids);
  });

  it("names the chat in its one log line", () => {
    checkedMessageRows([row, { id: "x" }, "text"], "c1");
    expect(console.warn).toHaveBeenCalledExactlyOnceWith(
      "[records] chat_messages of chats c1: dropped 2 of 3 malformed entries",
    );
  });
});
