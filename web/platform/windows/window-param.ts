// The query parameter that names a window's overlay page; the main window's address has none.

export const WINDOW_PARAM = "velka-window";

/** The first "velka-window" value of a query string, or null. */
export function readWindowParam(search: string): string | null {
  return new URLSearchParams(search).get(WINDOW_PARAM);
}
