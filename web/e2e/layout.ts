// Layout checks shared by the page tests.
import type { Page } from "playwright-core";
import { expect } from "vitest";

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

/** Waits for every animation that ends (dialogs fading and scaling in), so that a screenshot
 *  shows the page settled. */
export async function settleAnimations(page: Page): Promise<void> {
  await page.evaluate(() =>
    Promise.all(
      document
        .getAnimations()
        .filter((animation) => animation.effect?.getComputedTiming().iterations !== Infinity)
        // An animation whose element leaves meanwhile is cancelled: that is an end as well.
        .map((animation) => animation.finished.catch(() => undefined)),
    ),
  );
}

/** Checks that nothing sticks out sideways, lets the page's animations end and saves a
 *  screenshot at `path`. */
export async function checkLayoutAndShoot(
  page: Page,
  path: string,
  viewport: { width: number },
): Promise<void> {
  expect(await sidewaysOverflow(page)).toEqual({ page: viewport.width, main: 0 });
  await settleAnimations(page);
  await page.screenshot({ path });
}
