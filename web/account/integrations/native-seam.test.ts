// The task applications' native calls against the native core: the calls the task-app service
// sends are kept as a velka-invoke script (fixtures/task-app-commands.invoke) that the native
// tests replay; fixtures/task-app-commands.answers keeps what this platform answers. Here the
// service must send exactly those lines and read those answers as the pages expect.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge } from "../../platform/native/testing";

const lines = (name: string) =>
  readFileSync(join(__dirname, "fixtures", name), "utf8")
    .trimEnd()
    .split("\n");

afterEach(removeFakeBridge);

it("the five macOS-only commands answer false and the macOS-only texts", async () => {
  vi.resetModules();
  const { taskAppService } = await import("./task-apps");
  const script = lines("task-app-commands.invoke");
  const answers = lines("task-app-commands.answers");
  const bridge = installFakeBridge();
  script.forEach((line, index) => {
    const answer = answers[index];
    bridge.handle(line.slice(0, line.indexOf(" ")), () => {
      if (answer.startsWith("ok ")) return JSON.parse(answer.slice(3)) as unknown;
      throw answer.slice(4);
    });
  });

  expect(await taskAppService.isRemindersAvailable()).toBe(false);
  expect(await taskAppService.isThingsInstalled()).toBe(false);
  await expect(taskAppService.probeThings()).rejects.toBe("Things is only available on macOS.");
  await expect(
    taskAppService.addTaskToReminders({
      title: "Velka connected",
      notes: "Velka can now add your action items here. You can delete this reminder.",
      dueIso: null,
      urgency: null,
    }),
  ).rejects.toBe("Apple Reminders is only available on macOS.");
  await expect(
    taskAppService.addTaskToThings({
      title: "Send the deck",
      notes: "From the weekly sync",
      dueIso: "2026-12-18T09:00:00.000Z",
      urgency: "high",
    }),
  ).rejects.toBe("Things is only available on macOS.");

  const sent = bridge.calls.map(({ cmd, args }) => `${cmd} ${JSON.stringify(args ?? {})}`);
  expect(sent).toEqual(script);
  // The availability is asked once per page life.
  expect(await taskAppService.isRemindersAvailable()).toBe(false);
  expect(bridge.calls).toHaveLength(script.length);
});
