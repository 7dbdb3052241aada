import { beforeAll, describe, expect, it } from "vitest";
import { i18n, i18nInit } from "../../platform/i18n";
import {
  describeWebhookEndpoint,
  isWebhookUrl,
  orderedEvents,
  saveFailureMessage,
  webhookDraftProblem,
  webhookWrite,
  type WebhookDraft,
} from "./webhooks";

beforeAll(() => {
  i18nInit();
});

const draft = (change: Partial<WebhookDraft> = {}): WebhookDraft => ({
  url: "https://hooks.example.com/webhooks/velka",
  secret: "",
  removeSecret: false,
  events: new Set(["note.created"]),
  enabled: true,
  ...change,
});

describe("webhook address check", () => {
  it.each([
    ["https://x", true],
    ["HTTPS://x", true],
    ["  https://x  ", true],
    ["http://x", false],
    ["xhttps://x", false],
    [" ", false],
    ["https:/x", false],
  ])("%j passes: %s", (url, passes) => {
    expect(isWebhookUrl(url)).toBe(passes);
  });
});

describe("saving a draft", () => {
  it("sends the events in their fixed order whatever order they were chosen in", () => {
    const chosen = new Set(["speaker_labels.updated", "note.failed", "note.created", "bogus"]);
    expect(orderedEvents(chosen)).toEqual([
      "note.created",
      "note.failed",
      "speaker_labels.updated",
    ]);
    expect(webhookWrite(draft({ events: chosen }), false).events).toEqual([
      "note.created",
      "note.failed",
      "speaker_labels.updated",
    ]);
  });

  it.each([
    ["a plain HTTP address", { url: "http://x" }, "URL must start with https://"],
    ["no events", { events: new Set<string>() }, "Select at least one event."],
    ["only unknown events", { events: new Set(["note.deleted"]) }, "Select at least one event."],
    ["a good draft", {}, null],
  ])("%s gives %s", (_, change, problem) => {
    expect(webhookDraftProblem(draft(change))).toBe(problem);
  });

  it.each([
    ["new, blank secret", false, { secret: "  " }, { secret: null }],
    ["new, typed secret", false, { secret: " s3cret " }, { secret: "s3cret" }],
    ["edit, blank secret keeps the stored one", true, { secret: "  " }, {}],
    ["edit, typed secret replaces it", true, { secret: "new" }, { secret: "new" }],
    ["edit, removed secret", true, { secret: "", removeSecret: true }, { secret: null }],
  ])("%s", (_, editing, change, secretPart) => {
    const write = webhookWrite(draft({ url: "  https://x  ", ...change }), editing);
    expect(write).toEqual({
      url: "https://x",
      events: ["note.created"],
      enabled: true,
      ...secretPart,
    });
  });

  it("names the one-endpoint rule only for a unique violation", () => {
    expect(saveFailureMessage({ code: "23505", message: "dup" })).toMatch(/only have one webhook/);
    expect(saveFailureMessage({ code: "23514", message: "check" })).toMatch(/Couldn't save/);
  });
});

describe("describeWebhookEndpoint", () => {
  it.each([
    [{ events: ["note.ready"], has_secret: false, enabled: true }, "1 event"],
    [{ events: [], has_secret: false, enabled: true }, "0 events"],
    [{ events: null, has_secret: true, enabled: true }, "0 events · signed"],
    [
      {
        events: ["note.created", "note.ready", "note.failed", "speaker_labels.updated"],
        has_secret: true,
        enabled: false,
      },
      "4 events · signed · paused",
    ],
    [{ events: ["a", "b"], has_secret: false, enabled: false }, "2 events · paused"],
  ])("%j reads %s", (endpoint, text) => {
    expect(describeWebhookEndpoint(endpoint, i18n.t)).toBe(text);
  });
});
