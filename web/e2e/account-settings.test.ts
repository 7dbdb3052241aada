// Account and settings in the built main window in Chromium against the stand-in, as a new user
// tries them: sign-up with the mailed code, password reset, the settings and notification pages'
// writes (and a refused one), the What's New switches and account deletion, at the main window's
// size and wide. Screenshots go to e2e/screenshots/settings/.
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it, vi } from "vitest";
import { sidewaysOverflow } from "./layout";
import { openWithHost, type OpenOptions } from "./pages-session";
import { pagesSuite } from "./pages-suite";
import { signInByForm } from "./sign-in";

const PASSWORD = "correct-horse";
const NARROW = { width: 450, height: 900 };
const WIDE = { width: 1280, height: 800 };
type Viewport = typeof NARROW;
const SEEN_KEY = "velka_desktop_whats_new_seen_version";
const SETTLE = { timeout: 15_000, interval: 100 };
const screenshots = join(__dirname, "screenshots", "settings");

describe("account and settings", () => {
  const suite = pagesSuite(WIDE, { screenshots });

  /** The sign-in page in a window with a desktop host. */
  const openWindow = (
    viewport: Viewport,
    options: Pick<OpenOptions, "whatsNewUnseen" | "clock"> = {},
  ) => openWithHost(suite.session, "/login", { viewport, ...options });

  /** A user with a password, signed in on the settings page at `path`. */
  async function signedInAt(path: string, viewport: Viewport = NARROW) {
    const user = suite.standin.control.addUser({ email: "ada@example.com", password: PASSWORD });
    const { page, host } = await openWindow(viewport);
    await signInByForm(page, "ada@example.com", PASSWORD);
    await page.goto(`${suite.session.server.origin}${path}`);
    return { page, host, userId: user.id };
  }

  /** The bodies of the settings-row writes since `since` requests. */
  const settingsWrites = (since = 0) =>
    suite.standin.control
      .requests()
      .slice(since)
      .filter((request) => request.method === "POST" && request.path === "/rest/v1/user_settings")
      .map((request) => request.body as Record<string, unknown>);

  const switchNamed = (page: Page, name: string) => page.getByRole("switch", { name, exact: true });

  it.each([
    ["450 x 900", NARROW],
    ["wide", WIDE],
  ])(
    "at %s a new user signs up with the mailed code and reaches the notes",
    async (_, viewport) => {
      const { page } = await openWindow(viewport);
      await page.getByRole("button", { name: "Continue with Email" }).click();
      await page.getByRole("button", { name: "Sign Up" }).click();
      await page.getByRole("textbox", { name: "Email address" }).fill("new@example.com");
      await page.getByLabel("Password (min 6 characters)").fill(PASSWORD);
      await page.getByRole("button", { name: "Create Account" }).click();
      const sent = page.getByText("A verification code has been sent to your email.");
      await sent.waitFor();
      const code = suite.standin.control.mailedCodes("new@example.com").at(-1)!;
      // The code field's placeholder is drawn in its own style and fits the field whole.
      const placeholderRoom = await page.getByLabel("Enter 6-digit code").evaluate((field) => {
        const input = field as HTMLInputElement;
        const shown = getComputedStyle(input, "::placeholder");
        const box = getComputedStyle(input);
        const context = document.createElement("canvas").getContext("2d")!;
        context.font = shown.font;
        context.letterSpacing = shown.letterSpacing;
        const room = input.clientWidth - parseFloat(box.paddingLeft) - parseFloat(box.paddingRight);
        return room - context.measureText(input.placeholder).width;
      });
      expect(placeholderRoom).toBeGreaterThan(0);
      // A wrong code: its error takes the place of the "sent" line.
      await page.getByLabel("Enter 6-digit code").fill(code === "000000" ? "111111" : "000000");
      await page.getByRole("button", { name: "Verify & Sign In" }).click();
      await page.getByRole("alert").getByText("Invalid or expired code").waitFor();
      expect(await sent.count()).toBe(0);
      await page.getByLabel("Enter 6-digit code").fill("");
      await page
        .getByLabel("Enter 6-digit code")
        .pressSequentially(`${code.slice(0, 3)} -${code.slice(3)}9`);
      await page.screenshot({ path: join(screenshots, `verify-signup-${viewport.width}.png`) });
      expect(await page.getByLabel("Enter 6-digit code").inputValue()).toBe(code);
      await page.getByRole("button", { name: "Verify & Sign In" }).click();
      await page.locator('[data-page="NotesListPage"]').waitFor();
      expect(new URL(page.url()).pathname).toBe("/");
    },
  );

  it("resets a forgotten password, then signs in with the new one", async () => {
    suite.standin.control.addUser({ email: "ada@example.com", password: PASSWORD });
    const { page } = await openWindow(NARROW);
    await page.getByRole("button", { name: "Continue with Email" }).click();
    await page.getByRole("button", { name: "Forgot password?" }).click();
    await page.getByRole("textbox", { name: "Email address" }).fill("ada@example.com");
    await page.getByRole("button", { name: "Send Reset Code" }).click();
    await page.getByText("If an account exists, a reset code has been sent.").waitFor();
    const wrong =
      suite.standin.control.mailedCodes("ada@example.com")[0] === "000000" ? "111111" : "000000";
    await page.getByLabel("Enter 6-digit code").fill(wrong);
    await page.getByLabel("New password (min 6 characters)").fill("fresh-pass");
    await page.getByRole("button", { name: "Reset Password" }).click();
    await page.getByRole("alert").getByText("Invalid or expired code").waitFor();
    await page
      .getByLabel("Enter 6-digit code")
      .fill(suite.standin.control.mailedCodes("ada@example.com").at(-1)!);
    await page.getByRole("button", { name: "Reset Password" }).click();
    await page.getByText("Password reset. You can now sign in.").waitFor();
    expect(await page.getByRole("textbox", { name: "Email address" }).inputValue()).toBe(
      "ada@example.com",
    );
    await page.getByLabel("Password").fill(PASSWORD);
    await page.getByRole("button", { name: "Sign In" }).click();
    await page.getByRole("alert").getByText("Invalid login credentials").waitFor();
    await page.getByLabel("Password").fill("fresh-pass");
    await page.getByRole("button", { name: "Sign In" }).click();
    await page.locator('[data-page="NotesListPage"]').waitFor();
  });

  it("moves the focus to the code field only while the user has not picked a field", async () => {
    suite.standin.control.addUser({ email: "ada@example.com", password: PASSWORD });
    const { page } = await openWindow(NARROW, { clock: true });
    await page.getByRole("button", { name: "Continue with Email" }).click();
    await page.getByRole("button", { name: "Forgot password?" }).click();
    await page.getByRole("textbox", { name: "Email address" }).fill("ada@example.com");
    // From here on the page's timers run only as the test lets them.
    await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1_000));
    const codeField = page.getByLabel("Enter 6-digit code");
    const newPassword = page.getByLabel("New password (min 6 characters)");
    const focused = (field: typeof codeField) =>
      field.evaluate((element) => element === document.activeElement);
    const sendResetCode = async () => {
      await page.getByRole("button", { name: "Send Reset Code" }).click();
      await codeField.waitFor();
    };

    await sendResetCode();
    await page.clock.runFor(1_000);
    expect(await focused(codeField)).toBe(true);

    await page.getByRole("button", { name: "Back" }).click();
    await sendResetCode();
    await newPassword.click();
    await page.keyboard.type("fresh");
    await page.clock.runFor(1_000);
    await page.keyboard.type("-pass");
    expect(await focused(newPassword)).toBe(true);
    expect(await newPassword.inputValue()).toBe("fresh-pass");
    expect(await codeField.inputValue()).toBe("");
  });

  it.each([
    ["450 x 900", NARROW],
    ["wide", WIDE],
  ])("at %s the settings page shows the defaults and fits the window", async (_, viewport) => {
    const { page } = await signedInAt("/settings", viewport);
    await page.getByRole("heading", { name: "Settings" }).waitFor();
    expect(await page.getByRole("button", { name: /Display Name/ }).textContent()).toContain(
      "Not set",
    );
    expect(await switchNamed(page, "Auto Transcribe").getAttribute("aria-checked")).toBe("true");
    await switchNamed(page, "Automatically start recording").waitFor();
    await page.getByText("Velka for Linux").waitFor();
    expect(
      await page.getByRole("radio", { name: "Cloud and Device" }).getAttribute("aria-checked"),
    ).toBe("true");
    expect((await sidewaysOverflow(page)).main).toBeLessThanOrEqual(0);
    await page.screenshot({
      path: join(screenshots, `settings-${viewport.width}.png`),
      fullPage: true,
    });
  });

  it("shows a username held by another account as taken and keeps the dialog", async () => {
    const bob = suite.standin.control.addUser({ email: "bob@example.com", password: PASSWORD });
    suite.standin.control.insertRows("user_settings", [{ user_id: bob.id, username: "taken" }]);
    const { page, userId } = await signedInAt("/settings");
    await page.getByRole("button", { name: /Username/ }).click();
    const dialog = page.getByRole("dialog", { name: "Edit Username" });
    await dialog.getByRole("textbox").fill("Tak en!");
    expect(await dialog.getByRole("textbox").inputValue()).toBe("taken");
    await dialog.getByRole("button", { name: "Save" }).click();
    await dialog.getByText("That username is already taken. Try another.").waitFor();
    await dialog.getByRole("textbox").fill("ada");
    await dialog.getByRole("button", { name: "Save" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.getByText("@ada").waitFor();
    expect(suite.standin.control.rows("user_settings")).toContainEqual(
      expect.objectContaining({ user_id: userId, username: "ada" }),
    );
  });

  it("switches to Device Only with auto-transcribe off in one write of both columns", async () => {
    const { page, userId } = await signedInAt("/settings");
    await switchNamed(page, "Auto Transcribe").click();
    await vi.waitFor(
      () => expect(suite.standin.control.rows("user_settings")).toHaveLength(1),
      SETTLE,
    );
    // The first write created the row with the table's defaults besides the changed column.
    expect(suite.standin.control.rows("user_settings")[0]).toMatchObject({
      user_id: userId,
      auto_transcribe: false,
      display_name: null,
    });
    const since = suite.standin.control.requests().length;
    await page.getByRole("radio", { name: "Device Only" }).click();
    const dialog = page.getByRole("dialog", { name: "Switch to Device Only?" });
    await dialog.getByText("Auto-transcribe will be turned on.", { exact: false }).waitFor();
    await dialog.getByRole("button", { name: "Switch" }).click();
    await vi.waitFor(() => expect(settingsWrites(since)).toHaveLength(1), SETTLE);
    expect(settingsWrites(since)[0]).toEqual({
      user_id: userId,
      updated_at: expect.any(String),
      audio_storage_mode: "local_only",
      auto_transcribe: true,
    });
    await page.getByText("Required").waitFor();
    await switchNamed(page, "Auto Transcribe").click({ force: true });
    expect(await switchNamed(page, "Auto Transcribe").getAttribute("aria-checked")).toBe("true");
    expect(settingsWrites(since)).toHaveLength(1);
  });

  it("saves a trimmed display name and a glossary cut to 600 characters, blanks as null", async () => {
    const { page, userId } = await signedInAt("/settings");
    const row = () => suite.standin.control.rows("user_settings").find((r) => r.user_id === userId);
    await page.getByRole("button", { name: /Display Name/ }).click();
    const nameDialog = page.getByRole("dialog", { name: "Edit Display Name" });
    await nameDialog.getByRole("textbox").fill("  Ada L  ");
    await nameDialog.getByRole("textbox").press("Enter");
    await nameDialog.waitFor({ state: "detached" });
    await vi.waitFor(() => expect(row()).toMatchObject({ display_name: "Ada L" }), SETTLE);
    expect(await page.getByRole("button", { name: /Display Name/ }).textContent()).toContain(
      "Ada L",
    );

    await page.getByRole("button", { name: /Glossary/ }).click();
    const glossary = page.getByRole("dialog", { name: "Glossary" });
    await glossary.getByRole("textbox").fill("x".repeat(700));
    expect((await glossary.getByRole("textbox").inputValue()).length).toBe(600);
    const counter = glossary.getByText("600/600");
    expect(await counter.getAttribute("class")).toContain("text-error");
    await glossary.getByRole("button", { name: "Save" }).click();
    await glossary.waitFor({ state: "detached" });
    await vi.waitFor(() => expect(String(row()?.vocabulary).length).toBe(600), SETTLE);

    await page.getByRole("button", { name: /Glossary/ }).click();
    await glossary.getByRole("textbox").fill("   ");
    await glossary.getByRole("button", { name: "Save" }).click();
    await vi.waitFor(() => expect(row()).toMatchObject({ vocabulary: null }), SETTLE);
  });

  it("puts a switch back and says so when the write is refused", async () => {
    const { page } = await signedInAt("/settings");
    const share = switchNamed(page, "Auto-share notes");
    await share.waitFor();
    suite.standin.control.injectFault({
      match: "/rest/v1/user_settings",
      method: "POST",
      status: 500,
      body: { message: "boom" },
    });
    await share.click();
    await page.getByText("Couldn't save that change.").waitFor();
    expect(await share.getAttribute("aria-checked")).toBe("false");
    expect(suite.standin.control.rows("user_settings")).toEqual([]);
  });

  it("creates the notification row on the first change and updates it on the second", async () => {
    const { page, userId } = await signedInAt("/settings/notifications");
    await page.getByRole("heading", { name: "Notifications" }).waitFor();
    expect(await switchNamed(page, "Calendar event reminders").getAttribute("aria-checked")).toBe(
      "false",
    );
    expect(await page.getByRole("radio", { name: "10 min" }).getAttribute("aria-checked")).toBe(
      "true",
    );
    await page.screenshot({ path: join(screenshots, "notifications-450.png"), fullPage: true });
    const since = suite.standin.control.requests().length;
    await switchNamed(page, "Calendar event reminders").click();
    await vi.waitFor(() => expect(settingsWrites(since)).toHaveLength(1), SETTLE);
    await page.getByRole("radio", { name: "Off" }).click();
    await vi.waitFor(() => expect(settingsWrites(since)).toHaveLength(2), SETTLE);
    expect(settingsWrites(since)).toEqual([
      { user_id: userId, updated_at: expect.any(String), notify_calendar_events_desktop: true },
      { user_id: userId, updated_at: expect.any(String), silence_timeout_min: 0 },
    ]);
    expect(suite.standin.control.rows("user_settings")).toEqual([
      expect.objectContaining({ notify_calendar_events_desktop: true, silence_timeout_min: 0 }),
    ]);
    await page.reload();
    expect(await page.getByRole("radio", { name: "Off" }).getAttribute("aria-checked")).toBe(
      "true",
    );
  });

  it("opens What's New once; its switch creates the row, then changes it", async () => {
    const { id: userId } = suite.standin.control.addUser({
      email: "ada@example.com",
      password: PASSWORD,
    });
    const { page } = await openWindow(WIDE, { whatsNewUnseen: true });
    await signInByForm(page, "ada@example.com", PASSWORD);
    const dialog = page.getByRole("dialog", { name: "What's New" });
    await dialog.waitFor();
    await page.getByTestId("whats-new-dot").waitFor();
    const start = switchNamed(page, "Automatically start recording");
    await vi.waitFor(async () => expect(await start.getAttribute("aria-checked")).toBe("false"));
    await start.click();
    await vi.waitFor(
      () =>
        expect(suite.standin.control.rows("user_settings")).toEqual([
          expect.objectContaining({ user_id: userId, auto_record_on_meeting_start: true }),
        ]),
      SETTLE,
    );
    await start.click();
    await vi.waitFor(
      () =>
        expect(suite.standin.control.rows("user_settings")).toEqual([
          expect.objectContaining({ auto_record_on_meeting_start: false }),
        ]),
      SETTLE,
    );
    await page.screenshot({ path: join(screenshots, "whats-new-wide.png") });
    await dialog.getByRole("button", { name: "Close" }).click();
    expect(await page.evaluate((key) => localStorage.getItem(key), SEEN_KEY)).toBe("2");
    await page.reload();
    await page.locator('[data-page="NotesListPage"]').waitFor();
    await page.waitForTimeout(1200);
    expect(await page.getByTestId("whats-new-dot").count()).toBe(0);
    expect(await dialog.count()).toBe(0);
  });

  it("deletes the account, lands on the sign-in page, and the old password fails", async () => {
    const { page } = await signedInAt("/settings");
    await page.getByRole("button", { name: "Delete", exact: true }).click();
    const confirm = page.getByRole("alertdialog", { name: "Delete your account?" });
    await confirm.getByRole("button", { name: "Delete forever" }).click();
    await page.waitForURL(/\/login$/);
    expect(
      suite.standin.control.sql("SELECT 1 FROM auth.users WHERE email = 'ada@example.com'"),
    ).toEqual([]);
    await page.getByRole("button", { name: "Continue with Email" }).click();
    await page.getByRole("textbox", { name: "Email address" }).fill("ada@example.com");
    await page.getByLabel("Password").fill(PASSWORD);
    await page.getByRole("button", { name: "Sign In" }).click();
    await page.getByRole("alert").getByText("Invalid login credentials").waitFor();
  });

  it("keeps the user signed in with the message when the deletion fails", async () => {
    const { page } = await signedInAt("/settings");
    suite.standin.control.scriptFunction("delete-account", {
      status: 500,
      body: { error: "Deletion is paused" },
      times: 1,
    });
    await page.getByRole("button", { name: "Delete", exact: true }).click();
    const confirm = page.getByRole("alertdialog", { name: "Delete your account?" });
    await confirm.getByRole("button", { name: "Delete forever" }).click();
    // The failure shows in the confirmation the user is looking at, then under the card.
    await confirm.getByRole("alert").getByText("Deletion is paused").waitFor();
    expect(await page.getByRole("alert").count()).toBe(1);
    await confirm.getByRole("button", { name: "Cancel" }).click();
    await page.getByRole("alert").getByText("Deletion is paused").waitFor();
    expect(new URL(page.url()).pathname).toBe("/settings");
    expect(
      suite.standin.control.sql("SELECT 1 FROM auth.users WHERE email = 'ada@example.com'"),
    ).toHaveLength(1);
  });
});
