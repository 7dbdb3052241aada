// Recorded time as the recording flow shows it, in the main window and in the overlay windows.
const twoDigits = (value: number) => String(value).padStart(2, "0");

/** "mm:ss" below an hour, "h:mm:ss" from one hour on (whole seconds). */
export function formatElapsed(seconds: number): string {
  const hours = Math.floor(seconds / 3600);
  const minutes = Math.floor((seconds % 3600) / 60);
  const rest = `${twoDigits(minutes)}:${twoDigits(seconds % 60)}`;
  return hours > 0 ? `${hours}:${rest}` : rest;
}
