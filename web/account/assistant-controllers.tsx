// The assistant's controllers, mounted only on macOS while the assistant is switched on. They
// draw nothing; their behaviour is built with the assistant.

export function BrimwatchController() {
  return null;
}

export function DictationController() {
  return null;
}
