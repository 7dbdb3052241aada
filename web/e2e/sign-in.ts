// Signing in through the sign-in page's e-mail form, as a user does.
import type { Page } from "playwright-core";
import type { Standin } from "../../tools/service-standin";

/** The password of the users the page tests add. */
export const PASSWORD = "correct-horse";

/** Fills the e-mail form of the sign-in page shown in `page` and waits for the notes list. */
export async function signInByForm(page: Page, email: string, password: string): Promise<void> {
  await page.getByRole("button", { name: "Continue with Email" }).click();
  await page.getByRole("textbox", { name: "Email address" }).fill(email);
  await page.getByLabel("Password").fill(password);
  await page.getByRole("button", { name: "Sign In" }).click();
  await page.locator('[data-page="NotesListPage"]').waitFor();
}

let usersAdded = 0;

/** Adds a new user to `standin` (`setUp` seeds their rows) and signs them in through the sign-in
 *  page shown in `page`; answers the user's id. */
export async function signInNewUser(
  page: Page,
  standin: Standin,
  {
    canUseMemory = false,
    setUp,
  }: { canUseMemory?: boolean; setUp?: (userId: string) => void } = {},
): Promise<string> {
  const email = `user-${++usersAdded}@example.com`;
  const { id } = standin.control.addUser({ email, password: PASSWORD, canUseMemory });
  setUp?.(id);
  await signInByForm(page, email, PASSWORD);
  return id;
}
