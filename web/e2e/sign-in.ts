// Signing in through the sign-in page's e-mail form, as a user does.
import type { Page } from "playwright-core";

/** Fills the e-mail form of the sign-in page shown in `page` and waits for the notes list. */
export async function signInByForm(page: Page, email: string, password: string): Promise<void> {
  await page.getByRole("button", { name: "Continue with Email" }).click();
  await page.getByRole("textbox", { name: "Email address" }).fill(email);
  await page.getByLabel("Password").fill(password);
  await page.getByRole("button", { name: "Sign In" }).click();
  await page.locator('[data-page="NotesListPage"]').waitFor();
}
