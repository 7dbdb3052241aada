import { afterEach, describe, expect, it, vi } from "vitest";
import {
  clearListSnapshots,
  dropListSnapshot,
  readListSnapshot,
  saveListSnapshot,
} from "./list-snapshots";

afterEach(() => {
  clearListSnapshots();
  vi.useRealTimers();
});

describe("list snapshots", () => {
  it("come back for five minutes, then are gone for good", () => {
    vi.useFakeTimers();
    saveListSnapshot("notes:active", { items: [1, 2], offset: 2 });
    vi.advanceTimersByTime(299_000);
    expect(readListSnapshot("notes:active")).toEqual({ items: [1, 2], offset: 2 });
    vi.advanceTimersByTime(2_000);
    expect(readListSnapshot("notes:active")).toBeNull();
    expect(readListSnapshot("notes:active")).toBeNull();
  });

  it("are replaced, dropped one by one, or cleared together", () => {
    saveListSnapshot("actions", { items: ["old"] });
    saveListSnapshot("actions", { items: ["new"] });
    saveListSnapshot("notes:active", { items: [] });
    expect(readListSnapshot("actions")).toEqual({ items: ["new"] });
    dropListSnapshot("actions");
    expect(readListSnapshot("actions")).toBeNull();
    expect(readListSnapshot("notes:active")).not.toBeNull();
    clearListSnapshots();
    expect(readListSnapshot("notes:active")).toBeNull();
  });
});
