import { describe, expect, it } from "vitest";
import { firstConnectedTaskApp, TASK_APPS } from "./task-apps";

describe("the default task application", () => {
  it.each([
    ["Todoist and Linear connected, none saved", ["linear", "todoist"], undefined, "todoist"],
    ["the default Todoist disconnected, Linear left", ["todoist", "linear"], "todoist", "linear"],
    ["the only one disconnected", ["todoist"], "todoist", null],
    ["nothing connected", [], undefined, null],
    ["a Mac application first in the catalogue", ["linear", "things"], undefined, "things"],
  ])("%s -> %s", (_, connected, removed, expected) => {
    expect(firstConnectedTaskApp(new Set(connected), removed)).toBe(expected);
  });
});

it("names the catalogue's icons and kinds", () => {
  expect(TASK_APPS.map((app) => [app.id, app.iconFile, app.macOnly, app.isIssueTracker])).toEqual([
    ["apple_reminders", "apple-reminders-icon.png", true, false],
    ["things", "things.png", true, false],
    ["google_tasks", "google-tasks-icon.png", false, false],
    ["todoist", "todoist-icon.jpg", false, false],
    ["ticktick", "tick-tick-icon.png", false, false],
    ["linear", "linear-icon.png", false, true],
  ]);
});
