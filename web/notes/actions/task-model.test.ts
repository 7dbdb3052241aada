import { describe, expect, it } from "vitest";
import { urgencyToPriority } from "../../account/integrations/task-apps";
import { normalizeSpeakerLabel, sortTasks, taskOwnerName, type Task } from "./task-model";

const task = (id: string, fields: Partial<Task> = {}): Task => ({
  id,
  user_id: "u",
  note_id: null,
  description: id,
  urgency: "low",
  status: "pending",
  created_at: "2026-01-01T00:00:00Z",
  ...fields,
});

describe("normalizeSpeakerLabel", () => {
  it.each([
    ["SPEAKER_007", "Speaker 7"],
    ["speaker 2", "Speaker 2"],
    ["  speaker 00  ", "Speaker 0"],
    ["speaker 2b", "speaker 2b"],
    ["Speaker", "Speaker"],
    ["Grace Hopper", "Grace Hopper"],
    ["", null],
    ["   ", null],
    [null, null],
  ])("%j gives %j", (label, expected) => {
    expect(normalizeSpeakerLabel(label)).toBe(expected);
  });
});

describe("taskOwnerName", () => {
  it.each([
    [{ owner_profile: { display_name: " Grace " }, speaker_raw_label: "SPEAKER_01" }, "Grace"],
    [{ owner_profile: { display_name: "  " }, speaker_raw_label: "SPEAKER_01" }, "Speaker 1"],
    [{ owner_profile: null, speaker_raw_label: " " }, null],
  ])("%j gives %j", (fields, expected) => {
    expect(taskOwnerName(task("a", fields))).toBe(expected);
  });
});

describe("sortTasks", () => {
  it("puts open items by urgency, due time and recency before completed ones, latest first", () => {
    const input = [
      task("done-early", { status: "completed", completed_at: "2026-01-02T00:00:00Z" }),
      task("low-undated-old", { created_at: "2026-01-01T00:00:00Z" }),
      task("done-undated", { status: "completed", completed_at: null }),
      task("odd-urgency", { urgency: "whenever", time_to_trigger: "2026-01-01T00:00:00Z" }),
      task("low-undated-new", { created_at: "2026-01-05T00:00:00Z" }),
      task("critical", { urgency: "critical" }),
      task("low-dated", { time_to_trigger: "2026-03-01T00:00:00Z" }),
      task("done-late", { status: "completed", completed_at: "2026-01-09T00:00:00Z" }),
      task("high-triggered", { urgency: "high", status: "triggered" }),
    ];
    const frozen = [...input];
    expect(sortTasks(input).map((item) => item.id)).toEqual([
      "critical",
      "high-triggered",
      "odd-urgency",
      "low-dated",
      "low-undated-new",
      "low-undated-old",
      "done-late",
      "done-early",
      "done-undated",
    ]);
    expect(input).toEqual(frozen);
  });

  it("keeps equal items in their input order", () => {
    const twins = [task("b"), task("a"), task("c")];
    expect(sortTasks(twins).map((item) => item.id)).toEqual(["b", "a", "c"]);
  });
});

describe("urgencyToPriority", () => {
  it.each([
    ["critical", 1],
    ["high", 1],
    ["medium", 5],
    ["low", 9],
    ["whenever", null],
    [null, null],
  ])("%j gives %j", (urgency, priority) => {
    expect(urgencyToPriority(urgency)).toBe(priority);
  });
});
