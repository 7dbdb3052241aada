import { beforeAll, describe, expect, it } from "vitest";
import { i18n, i18nInit } from "../../platform/i18n";
import {
  apiKeyNameProblem,
  createdKeyOf,
  createFailureMessage,
  formatLastUsed,
  listedKey,
  maskedKey,
  withoutKeys,
} from "./api-keys";

beforeAll(() => {
  i18nInit();
});

const CREATED = {
  id: "k1",
  name: "CLI",
  key: "vk_live_0123456789abcdef",
  prefix: "vk_live_",
  last_four: "cdef",
  created_at: "2025-03-05T10:00:00Z",
};

describe("formatLastUsed", () => {
  it.each([
    [null, "Never"],
    [undefined, "Never"],
    ["", "Never"],
    ["yesterday-ish", "Unknown"],
    ["2024-03-05T12:00:00Z", "Mar 5, 2024"],
  ])("%s reads %s", (value, text) => {
    expect(formatLastUsed(value, i18n.t)).toBe(text);
  });
});

describe("API key names", () => {
  it.each([
    ["", "Name is required"],
    ["   ", "Name is required"],
    ["x".repeat(81), "Name must be 80 characters or less"],
    [` ${"x".repeat(80)} `, null],
    ["CLI", null],
  ])("%j gives %s", (name, problem) => {
    expect(apiKeyNameProblem(name)).toBe(problem);
  });
});

describe("creation answers", () => {
  it("turn 53400 into the maximum message and anything else into the general one", () => {
    expect(createFailureMessage({ code: "53400", message: "limit" })).toMatch(/maximum of 25/);
    expect(createFailureMessage({ code: "42501", message: "denied" })).toMatch(/Couldn't create/);
  });

  it.each([
    ["no rows", [], null],
    ["no answer", null, null],
    ["a row without a key", [{ ...CREATED, key: undefined }], null],
    ["a row with an empty key", [{ ...CREATED, key: "" }], null],
    ["a row with a key", [CREATED], CREATED],
  ])("%s give %s", (_, answer, created) => {
    expect(createdKeyOf(answer)).toEqual(created);
  });

  it("list a new key by prefix and last four, never with its full text, and log answers without keys", () => {
    const row = listedKey(CREATED);
    expect(row).toEqual({
      id: "k1",
      name: "CLI",
      key_prefix: "vk_live_",
      last_four: "cdef",
      created_at: CREATED.created_at,
      last_used_at: null,
      revoked_at: null,
    });
    expect(maskedKey(row)).toBe("vk_live_…cdef");
    const logged = JSON.stringify(withoutKeys([CREATED, { ...CREATED, key: "other" }]));
    expect(logged).not.toContain(CREATED.key);
    expect(logged).not.toContain("other");
    expect(logged).toContain("cdef");
  });
});
