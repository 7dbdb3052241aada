import { describe, expect, it } from "vitest";
import { meetingStartLabel } from "./meeting-start-label";
import {
  autoStopToastParams,
  infoToastParams,
  meetingToastParams,
  readQueryNumber,
} from "./toast-params";

const query = (text: string) => new URLSearchParams(text);

describe("readQueryNumber", () => {
  it.each([
    [null, null],
    ["", null],
    ["  ", null],
    ["abc", null],
    ["0", null],
    ["-0", null],
    ["Infinity", null],
    ["12ms", null],
    ["1500", 1500],
    [" 42 ", 42],
    ["-7", -7],
    ["2.5", 2.5],
    ["1e3", 1000],
    ["0x10", 16],
  ])("%j reads as %j", (text, number) => {
    expect(readQueryNumber(text)).toBe(number);
  });
});

describe("the reminder's duration", () => {
  it.each([
    ["", 10_000],
    ["durationMs=", 10_000],
    ["durationMs=soon", 10_000],
    ["durationMs=0", 10_000],
    ["durationMs=1000", 3_000],
    ["durationMs=2999.5", 3_000],
    ["durationMs=3000", 3_000],
    ["durationMs=45000", 45_000],
    ["durationMs=600000", 600_000],
    ["durationMs=9999999", 600_000],
    ["durationMs=-5000", 3_000],
  ])("%j lasts %d ms", (text, durationMs) => {
    expect(meetingToastParams(query(text)).durationMs).toBe(durationMs);
  });

  it("reads the other fields as they stand, with an empty title counting as none", () => {
    expect(
      meetingToastParams(query("eventId=e%201&title=&start=2024-01-01T10:00:00Z&join=https://x")),
    ).toEqual({
      eventId: "e 1",
      title: null,
      start: "2024-01-01T10:00:00Z",
      join: "https://x",
      durationMs: 10_000,
    });
    expect(meetingToastParams(query("title=Standup"))).toMatchObject({
      eventId: "",
      title: "Standup",
      start: "",
      join: "",
    });
  });
});

describe("the auto-stop countdown's input", () => {
  const now = 1_700_000_000_000;

  it.each([
    ["", { reason: "meeting-ended", fireAt: now + 10_000, durationMs: 10_000 }],
    [
      `reason=silence&fireAt=${now + 4_000}`,
      { reason: "silence", fireAt: now + 4_000, durationMs: 4_000 },
    ],
    [`fireAt=${now + 300}`, { fireAt: now + 300, durationMs: 1_000 }],
    [`fireAt=${now - 2_000}`, { fireAt: now - 2_000, durationMs: 1_000 }],
    [`fireAt=${now + 6_000}&durationMs=10000`, { fireAt: now + 6_000, durationMs: 10_000 }],
    [`fireAt=${now + 6_000}&durationMs=2000`, { durationMs: 2_000 }],
    [`fireAt=${now + 6_000}&durationMs=-10`, { durationMs: 1_000 }],
    ["fireAt=later&durationMs=x", { fireAt: now + 10_000, durationMs: 10_000 }],
    ["reason=hang-up", { reason: "hang-up" }],
  ])("%j", (text, expected) => {
    expect(autoStopToastParams(query(text), now)).toMatchObject(expected);
  });
});

describe("the information toast's input", () => {
  it.each([
    ["", { title: null, body: "", durationMs: 4_000 }],
    [
      "title=Recording%20started&body=Meeting%20detected",
      { title: "Recording started", body: "Meeting detected", durationMs: 4_000 },
    ],
    ["durationMs=500", { durationMs: 1_500 }],
    ["durationMs=1499", { durationMs: 1_500 }],
    ["durationMs=2500", { durationMs: 2_500 }],
    ["durationMs=-3", { durationMs: 1_500 }],
    ["durationMs=never", { durationMs: 4_000 }],
  ])("%j", (text, expected) => {
    expect(infoToastParams(query(text))).toMatchObject(expected);
  });
});

describe("meetingStartLabel", () => {
  const now = Date.parse("2024-05-01T09:00:00.000Z");
  const startingIn = (seconds: number) => new Date(now + seconds * 1000).toISOString();

  it.each([
    [3600, { key: "Starts in {{minutes}} min", minutes: 60 }],
    [90, { key: "Starts in {{minutes}} min", minutes: 2 }],
    [89, { key: "Starts in {{minutes}} min", minutes: 1 }],
    [61, { key: "Starts in {{minutes}} min", minutes: 1 }],
    [60.4, { key: "Starts in about a minute" }],
    [60, { key: "Starts in about a minute" }],
    [11, { key: "Starts in about a minute" }],
    [10, { key: "Starting now" }],
    [0, { key: "Starting now" }],
    [-29, { key: "Starting now" }],
    [-29.6, { key: "In progress" }],
    [-30, { key: "In progress" }],
    [-3600, { key: "In progress" }],
  ])("%d s before the start: %j", (seconds, label) => {
    expect(meetingStartLabel(startingIn(seconds), now)).toEqual(label);
  });

  it.each(["", "tomorrow morning", "2024-13-45T99:00:00Z"])(
    "a start of %j reads Starting soon",
    (start) => {
      expect(meetingStartLabel(start, now)).toEqual({ key: "Starting soon" });
    },
  );

  it("reads any time zone of ISO 8601", () => {
    expect(meetingStartLabel("2024-05-01T11:05:00+02:00", now)).toEqual({
      key: "Starts in {{minutes}} min",
      minutes: 5,
    });
  });
});
