// The settings page's engine calls against the native core: the calls they send are kept as a
// velka-invoke script (fixtures/settings-commands.invoke, "@RECORDINGS_DIR@" standing for the
// folder the engine names) that the native tests replay with a tone playing into the speakers;
// fixtures/settings-commands.answers keeps the answers of one such run. Here the page's calls must
// send exactly those lines and read those answers.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, expect, it } from "vitest";
import { installFakeBridge, removeFakeBridge } from "../../platform/native/testing";
import { requestSystemAudioPermission } from "../../recording/capture-permissions";
import { HEARD_PEAK, openRecordingsFolder, testSystemAudio } from "./settings-commands";

const DIR = "/home/ada/.local/share/com.quillmoor.velka/recordings";

const fixture = (name: string) =>
  readFileSync(join(__dirname, "fixtures", name), "utf8")
    .replaceAll("@RECORDINGS_DIR@", DIR)
    .trimEnd()
    .split("\n");

/** A velka-invoke answer line as the bridge delivers it. */
function answerOf(line: string): () => unknown {
  if (line.startsWith("ok ")) return () => JSON.parse(line.slice(3)) as unknown;
  return () => {
    throw line.slice(4);
  };
}

afterEach(removeFakeBridge);

it("the page's engine calls send the kept script and read the native answers", async () => {
  const script = fixture("settings-commands.invoke");
  const answers = fixture("settings-commands.answers");
  const bridge = installFakeBridge();
  const queue = script.map((line, index) => ({
    cmd: line.slice(0, line.indexOf(" ")),
    answer: answerOf(answers[index]),
  }));
  for (const cmd of new Set(queue.map((step) => step.cmd))) {
    bridge.handle(cmd, () =>
      queue
        .splice(
          queue.findIndex((step) => step.cmd === cmd),
          1,
        )[0]
        .answer(),
    );
  }

  // Turning capture on, then the test link, then the recordings folder.
  expect(await requestSystemAudioPermission()).toBe(true);
  const result = await testSystemAudio();
  await openRecordingsFolder();

  const sent = bridge.calls.map(({ cmd, args }) => `${cmd} ${JSON.stringify(args ?? {})}`);
  expect(sent).toEqual(script);
  expect(result).toEqual(JSON.parse(answers[2].slice(3)));
  expect(result.frames).toBeGreaterThan(0);
  expect(result.peak).toBeGreaterThanOrEqual(HEARD_PEAK);
});

it.each([
  ["a plain text", "no loopback source", "no loopback source"],
  ["an error", new Error("device busy"), "device busy"],
  ["nothing to say", null, "System-audio test failed."],
])("a self-test failing with %s becomes a result carrying it", async (_, thrown, message) => {
  installFakeBridge().handle("system_audio_self_test", () => {
    throw thrown;
  });
  expect(await testSystemAudio()).toEqual({
    available: false,
    started: false,
    permissionGranted: false,
    frames: 0,
    peak: 0,
    sampleRate: 0,
    message,
    diagnostics: "",
  });
});
