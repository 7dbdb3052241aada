// The assistant's controllers, mounted only on macOS while the assistant is switched on. They
// draw nothing: each listens to its events while mounted.
import { useEffect } from "react";
import { startBrimwatchController } from "./assistant/brimwatch-controller";
import { startDictationController } from "./assistant/dictation-controller";

export function BrimwatchController() {
  useEffect(() => startBrimwatchController(), []);
  return null;
}

export function DictationController() {
  useEffect(() => startDictationController(), []);
  return null;
}
