// Layout checks shared by the page tests.
import type { Page } from "playwright-core";

/** The document's width and how far the main column's content sticks out sideways. */
export function sidewaysOverflow(page: Page): Promise<{ page: number; main: number }> {
  return page.evaluate(() => {
    const main = document.querySelector("main")!;
    return {
      page: document.documentElement.scrollWidth,
      main: main.scrollWidth - main.clientWidth,
    };
  });
}
