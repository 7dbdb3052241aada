// The wrappers against the native core: the calls they send are kept as a velka-invoke script
// (fixtures/activity-commands.invoke) whose answers from the real commands are kept beside it
// (fixtures/activity-commands.answers; the native tests replay the script and compare). Here the
// wrappers must send exactly those lines and pass those answers on.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, expect, it } from "vitest";
import { installFakeBridge, removeFakeBridge } from "../../platform/native/testing";
import { activityApi, type HotkeyStatus } from "./activity-api";
import { sentCalls } from "./activity-test-support";
import {
  DICTATION_HOTKEY_PRESETS,
  FIELD_HOTKEY_PRESETS,
  HUD_HOTKEY_PRESETS,
} from "./hotkey-presets";

const fixture = (name: string) =>
  readFileSync(join(__dirname, "fixtures", name), "utf8")
    .trimEnd()
    .split("\n");

const FACT = "The user runs a Shopify store.";
const PRESETS = {
  hud: [HUD_HOTKEY_PRESETS[3]],
  dictation: [DICTATION_HOTKEY_PRESETS[1]],
  field: [FIELD_HOTKEY_PRESETS[1]],
};

/** The wrapper calls, in the script's order. */
const STEPS: Array<[string, () => Promise<unknown>]> = [
  ["status", () => activityApi.fetchActivityStatus()],
  ["switch on", () => activityApi.setActivityEnabled(true, true, true)],
  ["dictation off", () => activityApi.setDictationEnabled(false)],
  ["accessibility", () => activityApi.requestAccessibility()],
  ["hotkeys", () => activityApi.fetchHotkeyStatus()],
  ["presets", () => activityApi.setHotkeys(PRESETS.hud, PRESETS.dictation, PRESETS.field)],
  ["record hud", () => activityApi.recordHotkey("hud")],
  ["record off", () => activityApi.recordHotkey("off")],
  ["search", () => activityApi.searchActivity("invoice")],
  ["recent", () => activityApi.recentActivity()],
  ["add", () => activityApi.addCandidate(FACT, true, "app:shopify")],
  ["add again", () => activityApi.addCandidate(FACT, true, "app:shopify")],
  ["approve", () => activityApi.setCandidateStatus(1, "approved")],
  ["rejected ones", () => activityApi.listCandidates("rejected")],
  ["usage", () => activityApi.fetchAppUsage()],
  ["insert", () => activityApi.insertText("Hello", { dismissHud: false, replace: "append" })],
  ["focused field", () => activityApi.fetchFocusedDraft()],
  ["status again", () => activityApi.fetchActivityStatus()],
];

type Outcome = { ok: unknown } | { err: unknown };

/** A velka-invoke answer line as the bridge delivers it: "ok JSON" or "err TEXT". */
function parseAnswer(line: string): Outcome {
  if (line.startsWith("ok ")) return { ok: JSON.parse(line.slice(3)) };
  if (line.startsWith("err ")) return { err: line.slice(4) };
  throw new Error(`not an answer line: ${line}`);
}

afterEach(removeFakeBridge);

it("the wrappers send the kept script and pass the native answers on", async () => {
  const script = fixture("activity-commands.invoke");
  const answers = fixture("activity-commands.answers").map(parseAnswer);
  expect(answers).toHaveLength(STEPS.length);

  const bridge = installFakeBridge();
  let next = 0;
  const outcomes: Record<string, Outcome> = {};
  for (const [name, call] of STEPS) {
    const answer = answers[next++];
    bridge.handle(sentCallName(script[next - 1]), () => {
      if ("err" in answer) throw answer.err;
      return answer.ok;
    });
    outcomes[name] = await call().then(
      (ok) => ({ ok }),
      (err: unknown) => ({ err }),
    );
    expect(outcomes[name], name).toEqual(answer);
  }
  expect(sentCalls(bridge).map(({ cmd, args }) => `${cmd} ${JSON.stringify(args)}`)).toEqual(
    script,
  );

  // What the native core answers on this platform, as the wrappers hand it on.
  expect(outcomes["record hud"]).toEqual({ err: "hotkeys are macOS-only" });
  expect(outcomes["record off"]).toEqual({ ok: null });
  const { ok: status } = outcomes.presets as { ok: HotkeyStatus };
  expect(status).toEqual({ ...PRESETS, running: false });
  expect([outcomes.add, outcomes["add again"]]).toEqual([{ ok: true }, { ok: false }]);
  expect(outcomes["status again"]).toEqual({
    ok: {
      axAuthorized: false,
      brimwatchEnabled: true,
      captureText: true,
      dictationEnabled: false,
      enabled: true,
    },
  });
});

const sentCallName = (line: string) => line.slice(0, line.indexOf(" "));
