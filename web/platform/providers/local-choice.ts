// Writing the window's remembered choices; a storage that refuses the write loses nothing else.

export function writeLocalStorage(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // The choice still applies for this page.
  }
}
