// Set-up of every page-test file: a failed test leaves its record (failure-record.ts).
import { beforeEach } from "vitest";
import { recordFailure, startFailureRecords } from "./failure-record";

beforeEach(({ task, onTestFailed }) => {
  startFailureRecords();
  onTestFailed(async () => {
    const folder = await recordFailure(task.file.filepath, task.name);
    console.error(`The failed test's screenshots, console and requests: ${folder}`);
  });
});
