// The account pages against the hosted-service stand-in in headless Chromium, at the main window's
// start-up size and wide: API keys shown in full once, the webhook endpoint with a secret that
// never comes back, speaker profiles, referrals, and feedback with screenshots that become a
// ticket. Screenshots go to e2e/screenshots/.
import { createHash } from "node:crypto";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { checkLayoutAndShoot } from "./layout";
import { type Viewport } from "./pages-session";
import { pagesSuite } from "./pages-suite";
import { signInNewUser } from "./sign-in";

const NARROW = { width: 450, height: 900 };
const WIDE = { width: 1024, height: 720 };
const screenshots = join(__dirname, "screenshots");
/** A 1 x 1 PNG. */
const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=",
  "base64",
);
const sha256 = (text: string) => createHash("sha256").update(text).digest("hex");

describe("account pages against the service", () => {
  const suite = pagesSuite(WIDE, { clipboard: true, screenshots });

  /** A new user signed in through the e-mail form, on the notes list. */
  async function signIn(viewport: Viewport): Promise<{ page: Page; userId: string }> {
    const page = await suite.session.open("/login", {
      viewport,
      // No share sheet, as in the desktop web view.
      prepare: (page) =>
        page.addInitScript(() =>
          Object.defineProperty(Navigator.prototype, "share", { value: undefined }),
        ),
    });
    return { page, userId: await signInNewUser(page, suite.standin) };
  }

  async function visit(page: Page, path: string, name: string): Promise<void> {
    await page.goto(`${suite.session.server.origin}${path}`);
    await page.locator(`[data-page="${name}"]`).waitFor();
  }

  const clipboard = (page: Page) => page.evaluate(() => navigator.clipboard.readText());

  /** Nothing sticks out sideways; the picture is kept for a look. */
  const checkLayout = (page: Page, name: string, viewport: Viewport) =>
    checkLayoutAndShoot(page, join(screenshots, `${name}-${viewport.width}.png`), viewport);

  it("at 450 x 900 creates a key, shows it once, copies it on request, lists and revokes it", async () => {
    const { page } = await signIn(NARROW);
    await visit(page, "/settings/developers", "DevelopersPage");
    await page.getByText("No API keys yet").waitFor();
    const example = await page.getByLabel("Example request").textContent();
    const prefix = /Bearer (\S+)\.\.\./.exec(example ?? "")?.[1];
    expect(prefix).toBeTruthy();
    expect(await page.getByLabel("MCP client config").textContent()).toContain(
      `"Authorization": "Bearer ${prefix}..."`,
    );
    await checkLayout(page, "developers", NARROW);

    await page.evaluate(() => navigator.clipboard.writeText("before"));
    await page.getByRole("button", { name: "New key" }).click();
    const name = page.getByLabel("Name");
    await name.fill("   ");
    const create = page.getByRole("button", { name: "Create key" });
    expect(await create.isDisabled()).toBe(true);
    await name.press("Enter");
    await page.getByText("Name is required").waitFor();
    await name.fill("  Claude Desktop ");
    await create.click();

    const saved = page.getByRole("dialog", { name: "Save this key now" });
    await saved.waitFor();
    const fullKey = await saved.getByRole("textbox").inputValue();
    expect(fullKey.startsWith(prefix!)).toBe(true);
    const [stored] = suite.standin.control.rows("api_keys");
    expect(stored).toMatchObject({ name: "Claude Desktop", key_hash: sha256(fullKey) });
    expect(await clipboard(page)).toBe("before");
    await checkLayout(page, "developers-created-key", NARROW);

    await saved.getByRole("button", { name: "Copy" }).click();
    await saved.getByRole("button", { name: "Copied" }).waitFor();
    expect(await clipboard(page)).toBe(fullKey);
    await saved.getByRole("button", { name: "Copy" }).waitFor();
    await saved.getByRole("button", { name: "I've saved it" }).click();
    await saved.waitFor({ state: "detached" });
    expect(await page.content()).not.toContain(fullKey);

    const masked = `${prefix}…${fullKey.slice(-4)}`;
    const list = page.getByRole("list", { name: "API Keys" });
    await list.getByText(masked).waitFor();
    expect(await list.getByRole("listitem").allInnerTexts()).toEqual([
      expect.stringMatching(/Claude Desktop[\s\S]*Last used\s*Never/),
    ]);
    await page.reload();
    await list.getByText(masked).waitFor();
    expect(await page.content()).not.toContain(fullKey);

    await page.getByRole("button", { name: "Revoke Claude Desktop" }).click();
    const confirm = page.getByRole("alertdialog", { name: 'Revoke "Claude Desktop"?' });
    await confirm.getByRole("button", { name: "Revoke key" }).click();
    await page.getByText("No API keys yet").waitFor();
    expect(suite.standin.control.rows("api_keys")[0].revoked_at).not.toBeNull();
  });

  it("wide, a user with 25 active keys gets the maximum message and keeps the dialog", async () => {
    const { page, userId } = await signIn(WIDE);
    suite.standin.control.insertRows(
      "api_keys",
      Array.from({ length: 25 }, (_, index) => ({
        user_id: userId,
        name: `Key ${index}`,
        key_prefix: "vk_live_",
        key_hash: sha256(`seeded-${index}`),
        last_four: String(1000 + index),
      })),
    );
    await visit(page, "/settings/developers", "DevelopersPage");
    const rows = page.getByRole("list", { name: "API Keys" }).getByRole("listitem");
    await rows.first().waitFor();
    expect(await rows.count()).toBe(25);
    await checkLayout(page, "developers", WIDE);
    await page.getByRole("button", { name: "New key" }).click();
    await page.getByLabel("Name").fill("One more");
    await page.getByRole("button", { name: "Create key" }).click();
    await page
      .getByText("You've reached the maximum of 25 active API keys. Revoke one to create another.")
      .waitFor();
    expect(await page.getByLabel("Name").inputValue()).toBe("One more");
    expect(suite.standin.control.rows("api_keys")).toHaveLength(25);
  });

  it("wide, a failed list shows the empty state; a click beside the new key drops it; a failed revocation keeps the key", async () => {
    const { page } = await signIn(WIDE);
    const alerts: string[] = [];
    page.on("dialog", (dialog) => {
      alerts.push(dialog.message());
      void dialog.accept();
    });
    suite.standin.control.injectFault({ match: "/rest/v1/api_keys", method: "GET", status: 500 });
    await visit(page, "/settings/developers", "DevelopersPage");
    await page.getByText("No API keys yet").waitFor();

    await page.getByRole("button", { name: "New key" }).click();
    await page.getByLabel("Name").fill("Scripts");
    await page.getByLabel("Name").press("Enter");
    const saved = page.getByRole("dialog", { name: "Save this key now" });
    await saved.waitFor();
    const fullKey = await saved.getByRole("textbox").inputValue();
    await page.getByTestId("dialog-backdrop").click({ position: { x: 5, y: 5 } });
    await saved.waitFor({ state: "detached" });
    expect(await page.content()).not.toContain(fullKey);

    suite.standin.control.injectFault({ match: "/rest/v1/api_keys", method: "PATCH", status: 500 });
    await page.getByRole("button", { name: "Revoke Scripts" }).click();
    await page.getByRole("button", { name: "Revoke key" }).click();
    await expect
      .poll(() => alerts)
      .toEqual(["Couldn't revoke that API key. Please try again in a moment."]);
    await page.getByRole("alertdialog").waitFor({ state: "detached" });
    expect(
      await page.getByRole("list", { name: "API Keys" }).getByRole("listitem").allInnerTexts(),
    ).toEqual([expect.stringContaining("Scripts")]);
    expect(suite.standin.control.rows("api_keys")[0].revoked_at).toBeNull();
  });

  it.each([
    ["450 x 900", NARROW],
    ["1024 x 720", WIDE],
  ])(
    "at %s creates a signed webhook, edits it keeping its secret unseen, and deletes it",
    async (_, viewport) => {
      const secret = "whsec-never-shown-again";
      const { page } = await signIn(viewport);
      const answers: Array<Promise<string>> = [];
      page.on("response", (response) => {
        if (response.url().includes("/rest/v1/webhook_endpoints")) answers.push(response.text());
      });
      await visit(page, "/settings/webhooks", "WebhooksPage");
      await page.getByText("No webhook yet").waitFor();
      await checkLayout(page, "webhooks-empty", viewport);

      await page.getByRole("button", { name: "New endpoint" }).click();
      const dialog = page.getByRole("dialog", { name: "New Webhook" });
      await dialog.getByLabel("Endpoint URL").fill("http://hooks.example.com/webhooks/velka");
      await dialog.getByRole("button", { name: "Save" }).click();
      await dialog.getByText("URL must start with https://").waitFor();
      await dialog.getByLabel("Endpoint URL").fill(" HTTPS://hooks.example.com/webhooks/velka ");
      await dialog.getByLabel("Signing secret (optional)").fill(secret);
      await dialog.getByRole("checkbox", { name: /Note failed/ }).click();
      await checkLayout(page, "webhooks-dialog", viewport);
      await dialog.getByRole("button", { name: "Save" }).click();
      await dialog.waitFor({ state: "detached" });
      await page.getByText("3 events · signed").waitFor();
      expect(suite.standin.control.rows("webhook_endpoints")[0]).toMatchObject({
        url: "HTTPS://hooks.example.com/webhooks/velka",
        secret,
        events: ["note.created", "note.ready", "speaker_labels.updated"],
      });

      await page.getByText("HTTPS://hooks.example.com/webhooks/velka").click();
      const edit = page.getByRole("dialog", { name: "Edit Webhook" });
      const secretField = edit.getByLabel("Signing secret (optional)");
      expect(await secretField.inputValue()).toBe("");
      expect(await secretField.getAttribute("placeholder")).toBe(
        "Leave blank to keep the current secret",
      );
      await edit.getByLabel("Endpoint URL").fill("https://hooks.example.com/v2");
      await edit.getByRole("switch", { name: "Enabled" }).click();
      await edit.getByRole("button", { name: "Save" }).click();
      await edit.waitFor({ state: "detached" });
      await page.getByText("3 events · signed · paused").waitFor();
      expect(suite.standin.control.rows("webhook_endpoints")[0]).toMatchObject({
        url: "https://hooks.example.com/v2",
        secret,
        enabled: false,
      });
      const update = suite.standin.control
        .requests()
        .find(
          (request) => request.method === "PATCH" && request.path.endsWith("webhook_endpoints"),
        );
      expect(update?.body).not.toHaveProperty("secret");

      await page.getByRole("button", { name: "Delete webhook" }).click();
      const confirm = page.getByRole("alertdialog", { name: "Delete webhook?" });
      await confirm
        .getByText("Velka will stop sending events to https://hooks.example.com/v2.")
        .waitFor();
      await confirm.getByRole("button", { name: "Delete" }).click();
      await page.getByText("No webhook yet").waitFor();
      expect(suite.standin.control.rows("webhook_endpoints")).toEqual([]);
      expect(answers.length).toBeGreaterThanOrEqual(3);
      expect((await Promise.all(answers)).join("\n")).not.toContain(secret);
    },
  );

  it("wide, a blank secret is stored as none; a second endpoint made elsewhere is refused; a failed delete keeps the card", async () => {
    const { page, userId } = await signIn(WIDE);
    const alerts: string[] = [];
    page.on("dialog", (dialog) => {
      alerts.push(dialog.message());
      void dialog.accept();
    });
    await visit(page, "/settings/webhooks", "WebhooksPage");
    await page.getByRole("button", { name: "New endpoint" }).click();
    const dialog = page.getByRole("dialog", { name: "New Webhook" });
    await dialog.getByLabel("Endpoint URL").fill("https://hooks.example.com/a");
    await dialog.getByLabel("Signing secret (optional)").fill("   ");
    for (const label of ["Note created", "Note ready", "Note failed", "Speaker names updated"]) {
      await dialog.getByRole("checkbox", { name: new RegExp(label) }).click();
    }
    await dialog.getByRole("button", { name: "Save" }).click();
    await dialog.getByText("Select at least one event.").waitFor();
    expect(suite.standin.control.rows("webhook_endpoints")).toEqual([]);
    await dialog.getByRole("checkbox", { name: /Note ready/ }).click();

    suite.standin.control.insertRows("webhook_endpoints", [
      { user_id: userId, url: "https://elsewhere.example.com", events: ["note.ready"] },
    ]);
    await dialog.getByRole("button", { name: "Save" }).click();
    await dialog
      .getByText("You can only have one webhook endpoint. Edit or delete your existing one.")
      .waitFor();
    suite.standin.control.sql("DELETE FROM public.webhook_endpoints");
    await dialog.getByRole("button", { name: "Save" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.getByText("1 event", { exact: true }).waitFor();
    expect(suite.standin.control.rows("webhook_endpoints")[0]).toMatchObject({
      secret: null,
      events: ["note.ready"],
    });

    suite.standin.control.injectFault({
      match: "/rest/v1/webhook_endpoints",
      method: "DELETE",
      status: 500,
    });
    await page.getByRole("button", { name: "Delete webhook" }).click();
    await page.getByRole("button", { name: "Delete", exact: true }).click();
    await expect
      .poll(() => alerts)
      .toEqual(["Couldn't delete that webhook. Please try again in a moment."]);
    await page.getByRole("alertdialog").waitFor({ state: "detached" });
    expect(await page.getByText("https://hooks.example.com/a").count()).toBe(1);
    expect(suite.standin.control.rows("webhook_endpoints")).toHaveLength(1);
  });

  describe("speaker profiles", () => {
    function seedProfiles(userId: string) {
      const rows = suite.standin.control.insertRows("speaker_profiles", [
        { user_id: userId, display_name: "Mary Ann Smith", match_count: 0 },
        { user_id: userId, display_name: "Ada Lovelace", match_count: 4 },
        { user_id: userId, display_name: "Charles", match_count: 1 },
        { user_id: userId, display_name: "   ", match_count: 9 },
        { user_id: userId, display_name: "Gone", match_count: 9, is_active: false },
      ]);
      return Object.fromEntries(rows.map((row) => [row.display_name, String(row.id)]));
    }
    const primaryNames = () =>
      suite.standin.control
        .rows("speaker_profiles")
        .filter((row) => row.is_primary)
        .map((row) => row.display_name);
    const rowTexts = (page: Page) =>
      page.getByRole("list", { name: "Speaker Profiles" }).getByRole("listitem").allInnerTexts();

    it("at 450 x 900 marks a profile, moves the mark, renames and removes", async () => {
      const { page, userId } = await signIn(NARROW);
      seedProfiles(userId);
      await visit(page, "/settings/speakers", "SpeakersPage");
      const list = page.getByRole("list", { name: "Speaker Profiles" });
      await list.waitFor();
      expect((await rowTexts(page)).map((text) => text.split("\n")[0])).toEqual(["AL", "C", "MA"]);
      await checkLayout(page, "speakers", NARROW);

      await list.getByRole("button", { name: /Ada Lovelace/ }).click();
      await list.getByRole("button", { name: /Ada Lovelace.*You.*This is you/s }).waitFor();
      await expect.poll(primaryNames).toEqual(["Ada Lovelace"]);
      await list.getByRole("button", { name: /Charles/ }).click();
      await list.getByRole("button", { name: /Charles.*You/s }).waitFor();
      await expect.poll(primaryNames).toEqual(["Charles"]);
      expect(await list.getByText("Recognised in 4 recordings").count()).toBe(1);

      const mary = list.getByRole("listitem").filter({ hasText: "Mary Ann Smith" });
      await mary.hover();
      await mary.getByRole("button", { name: "Rename profile" }).click();
      const rename = page.getByRole("dialog", { name: "Rename profile" });
      const field = rename.getByLabel("Name");
      expect(
        await field.evaluate((input: HTMLInputElement) => [
          input.selectionStart,
          input.selectionEnd,
        ]),
      ).toEqual([0, "Mary Ann Smith".length]);
      await field.fill("Mom");
      await field.press("Enter");
      await rename.waitFor({ state: "detached" });
      await list.getByText("Mom").waitFor();

      const charles = list.getByRole("listitem").filter({ hasText: "Charles" });
      await charles.hover();
      await charles.getByRole("button", { name: "Remove profile" }).click();
      await page
        .getByRole("alertdialog", { name: "Remove voice profile?" })
        .getByRole("button", { name: "Remove" })
        .click();
      await charles.waitFor({ state: "detached" });
      const stored = suite.standin.control.rows("speaker_profiles");
      expect(stored.find((row) => row.display_name === "Charles")).toMatchObject({
        is_active: false,
        is_primary: false,
      });
      expect(stored.find((row) => row.display_name === "Mom")).toBeTruthy();
      expect(await page.getByRole("alert").count()).toBe(0);
    });

    it("wide, a refused rename comes back with its banner; a refused second mark write shows what the service holds", async () => {
      const { page, userId } = await signIn(WIDE);
      const ids = seedProfiles(userId);
      suite.standin.control.sql(
        "UPDATE public.speaker_profiles SET is_primary = true WHERE id = $1",
        [ids["Ada Lovelace"]],
      );
      await visit(page, "/settings/speakers", "SpeakersPage");
      const list = page.getByRole("list", { name: "Speaker Profiles" });
      await list.waitFor();
      await checkLayout(page, "speakers", WIDE);

      suite.standin.control.injectFault({
        match: "/rest/v1/speaker_profiles?id=eq.",
        method: "PATCH",
        status: 500,
        body: { message: "refused" },
      });
      const charles = list.getByRole("listitem").filter({ hasText: "Charles" });
      await charles.hover();
      await charles.getByRole("button", { name: "Rename profile" }).click();
      const rename = page.getByRole("dialog", { name: "Rename profile" });
      await rename.getByLabel("Name").fill("Charlie");
      await rename.getByRole("button", { name: "Save" }).click();
      await rename.waitFor({ state: "detached" });
      await page.getByRole("alert").getByText("Couldn't rename voice profile.").waitFor();
      await list.getByText("Charles").waitFor();
      expect(await list.getByText("Charlie").count()).toBe(0);

      // The other mark goes, then marking Charles is refused: no profile is the user's now.
      suite.standin.control.injectFault({
        match: `/rest/v1/speaker_profiles?id=eq.${ids.Charles}`,
        method: "PATCH",
        status: 500,
        body: { message: "refused" },
      });
      await list.getByRole("button", { name: /Charles/ }).click();
      await page.getByRole("alert").getByText("Couldn't update your voice profile.").waitFor();
      await expect.poll(primaryNames).toEqual([]);
      await expect.poll(() => list.getByText("You", { exact: true }).count()).toBe(0);
      expect(await rowTexts(page)).toHaveLength(3);
    });
  });

  it.each([
    ["450 x 900", NARROW],
    ["1024 x 720", WIDE],
  ])("at %s copies the invite link and shares it as a copy", async (_, viewport) => {
    const { page, userId } = await signIn(viewport);
    const link = "https://app.example.com/r/ada-2025";
    suite.standin.control.setReferral(userId, { link, pendingCents: 250, availableCents: 1500 });
    await visit(page, "/settings/invite", "ReferralsPage");
    await page.getByTestId("invite-link").getByText(link).waitFor();
    expect(await page.getByTestId("available-cash").textContent()).toBe("$15.00");
    await page.getByText("$2.50 pending").waitFor();
    await checkLayout(page, "referrals", viewport);

    await page.getByRole("button", { name: "Copy" }).click();
    await page.getByRole("button", { name: "Copied" }).waitFor();
    expect(await clipboard(page)).toBe(link);
    await page.getByRole("button", { name: "Copy" }).waitFor({ timeout: 5_000 });

    await page.getByRole("button", { name: "Share link" }).click();
    await page.getByRole("button", { name: "Copied" }).waitFor();
    expect(await clipboard(page)).toBe(`Get $10 off a Velka device with my link: ${link}`);
  });

  it.each([
    ["answers without a link", () => undefined],
    [
      "fails",
      () =>
        suite.standin.control.scriptFunction("referral-code", {
          status: 500,
          body: { error: "x" },
          times: 1,
        }),
    ],
  ])(
    "wide, when the referral call %s, the page says so and Retry fetches the link",
    async (_, arrange) => {
      const { page, userId } = await signIn(WIDE);
      arrange();
      await visit(page, "/settings/invite", "ReferralsPage");
      await page.getByText("Couldn't create your invite link.").waitFor();
      expect(await page.getByText("Generating your link…").count()).toBe(0);
      expect(await page.getByRole("button", { name: "Copy" }).isDisabled()).toBe(true);
      expect(await page.getByTestId("available-cash").textContent()).toBe("$0.00");
      expect(await page.getByText(/pending/).count()).toBe(0);

      const link = "https://app.example.com/r/ada-2025";
      suite.standin.control.setReferral(userId, { link, pendingCents: 0, availableCents: 500 });
      await page.getByRole("button", { name: "Retry" }).click();
      await page.getByTestId("invite-link").getByText(link).waitFor();
      expect(await page.getByTestId("available-cash").textContent()).toBe("$5.00");
      expect(await page.getByRole("button", { name: "Share link" }).isDisabled()).toBe(false);
    },
  );

  it("at 450 x 900 a referral call that never answers ends its wait with the error", async () => {
    const page = await suite.session.open("/login", {
      viewport: NARROW,
      clock: true,
    });
    await signInNewUser(page, suite.standin);
    suite.standin.control.scriptFunction("referral-code", { body: {}, hold: true, times: 1 });
    await visit(page, "/settings/invite", "ReferralsPage");
    // The wait's timer is set before the call leaves the page.
    await expect
      .poll(() =>
        suite.standin.control.requests().filter((r) => r.path === "/functions/v1/referral-code"),
      )
      .toHaveLength(1);
    // A minute later, at the latest, the page stops waiting.
    await page.clock.runFor(60_000);
    await page.getByText("Couldn't create your invite link.").waitFor();
    await page.getByRole("button", { name: "Retry" }).waitFor();
    await checkLayout(page, "referrals-failed", NARROW);
    suite.standin.control.releaseHeld();
  });

  describe("feedback", () => {
    async function writeFeedback(page: Page, files: number) {
      await visit(page, "/feedback", "FeedbackPage");
      await page.getByRole("button", { name: "Bug Report" }).click();
      await page.getByText("Something isn't working").waitFor();
      const submit = page.getByRole("button", { name: "Submit" });
      await page.getByLabel("Subject").fill("   ");
      await page.getByLabel("Message").fill("It crashed when I stopped recording.");
      expect(await submit.isDisabled()).toBe(true);
      await page.getByLabel("Subject").fill(" Crash on stop ");
      await page.getByTestId("screenshot-picker").setInputFiles(
        Array.from({ length: files }, (_, index) => ({
          name: `shot ${index}.PNG`,
          mimeType: "image/png",
          buffer: PNG,
        })),
      );
      for (let number = 1; number <= files; number += 1) {
        await page.getByRole("img", { name: `Screenshot ${number}` }).waitFor();
      }
      return submit;
    }

    it("at 450 x 900 sends two screenshots that land in the user's folder, and the ticket shows on /tickets", async () => {
      const { page, userId } = await signIn(NARROW);
      const submit = await writeFeedback(page, 2);
      await checkLayout(page, "feedback", NARROW);
      await submit.click();
      await page.getByText("Thank you! Your message has been sent.", { exact: true }).waitFor();
      expect(await page.getByLabel("Subject").inputValue()).toBe("");
      expect(await page.getByRole("img", { name: /Screenshot/ }).count()).toBe(0);

      const objects = suite.standin.control.objects("feedback-screenshots");
      expect(objects).toHaveLength(2);
      for (const [position, object] of objects.entries()) {
        expect(object.name).toMatch(new RegExp(`^${userId}/\\d+_${position}\\.png$`));
        expect(object).toMatchObject({ owner: userId, contentType: "image/png", size: PNG.length });
      }
      const [ticket] = suite.standin.control.rows("support_tickets");
      expect(ticket).toMatchObject({
        user_id: userId,
        category: "bug",
        subject: "Crash on stop",
        message: "It crashed when I stopped recording.",
        screenshot_paths: objects.map((object) => object.name),
      });

      await page.getByRole("button", { name: "My Tickets" }).click();
      await page.locator('[data-page="TicketsPage"]').waitFor();
      const card = page.getByRole("list", { name: "My Tickets" }).getByRole("listitem");
      await card.waitFor();
      expect(await card.innerText()).toMatch(/^Bug\s*Open\s*Crash on stop[\s\S]*just now\s*2$/i);
      await checkLayout(page, "tickets", NARROW);

      suite.standin.control.sql("UPDATE public.support_tickets SET status = 'in_progress'");
      await page.getByRole("button", { name: "Refresh" }).click();
      await card.getByText("In Progress").waitFor();
    });

    it("wide, a failed first load shows the error over the empty state", async () => {
      const { page } = await signIn(WIDE);
      suite.standin.control.injectFault({
        match: "/rest/v1/support_tickets",
        status: 500,
        body: { message: "Tickets are resting" },
      });
      await visit(page, "/tickets", "TicketsPage");
      await page.getByRole("alert").getByText("Tickets are resting").waitFor();
      await page.getByText("No tickets yet").waitFor();
    });

    it("wide, a screenshot whose upload fails is left out, and the thank-you says so", async () => {
      const { page, userId } = await signIn(WIDE);
      const submit = await writeFeedback(page, 2);
      await checkLayout(page, "feedback", WIDE);
      suite.standin.control.injectFault({
        match: `/storage/v1/object/feedback-screenshots/${userId}/`,
        method: "POST",
        status: 500,
        body: { message: "full" },
      });
      await submit.click();
      await page
        .getByText("Thank you! Your message has been sent. 1 screenshot couldn't be attached.")
        .waitFor();
      expect(suite.standin.control.objects("feedback-screenshots")).toHaveLength(1);
      const [ticket] = suite.standin.control.rows("support_tickets");
      expect(ticket.screenshot_paths).toHaveLength(1);
      await visit(page, "/tickets", "TicketsPage");
      await page.getByRole("list", { name: "My Tickets" }).getByText("Crash on stop").waitFor();
      await checkLayout(page, "tickets", WIDE);
    });
  });
});
