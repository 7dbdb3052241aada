// The integrations pages against the hosted-service stand-in in headless Chromium, with a desktop
// host: every sign-in goes round the whole way: the page opens the provider's page in "the
// browser" (a second Chromium page), the scripted provider sends it to the maker's page, whose
// "velka" link the host hands back as a deep link. A forged or repeated callback connects nothing.
// Screenshots go to e2e/screenshots/.
import { join } from "node:path";
import type { Locator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { DesktopHost } from "./desktop-host";
import { checkLayoutAndShoot } from "./layout";
import { openWithHost, type Viewport } from "./pages-session";
import { pagesSuite } from "./pages-suite";
import { signInNewUser } from "./sign-in";

const NARROW = { width: 450, height: 900 };
const WIDE = { width: 1024, height: 720 };
const OPEN_URL = "plugin:opener|open_url";
const DEEP_LINK_EVENT = "deep-link://new-url";
const screenshots = join(__dirname, "screenshots");
/** A 1 x 1 PNG. */
const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=",
  "base64",
);
const ICONS = [
  "google-tasks-icon.png",
  "todoist-icon.jpg",
  "tick-tick-icon.png",
  "linear-icon.png",
  "notion-icon.png",
  "obsidian-icon.png",
  "slack-icon.png",
];

/** The natural widths of the loaded images inside `scope`. */
const loadedImages = (scope: Locator) =>
  scope
    .locator("img")
    .evaluateAll((images) =>
      (images as HTMLImageElement[]).filter((i) => i.complete).map((i) => i.naturalWidth),
    );

/** The addresses of the page's images that finished loading without a picture. */
const brokenImages = (page: Page) =>
  page
    .locator("img")
    .evaluateAll((images) =>
      (images as HTMLImageElement[])
        .filter((i) => i.complete && i.naturalWidth === 0)
        .map((i) => i.src),
    );

describe("integrations against the service", () => {
  const suite = pagesSuite(NARROW, {
    clipboard: true,
    screenshots,
    seed: ({ control }) => {
      for (const icon of ICONS) control.putObject("icons", icon, PNG, { contentType: "image/png" });
    },
  });

  /** A new user signed in, in the desktop window, on `path`. */
  async function signIn(
    path: string,
    name: string,
    viewport: Viewport = NARROW,
  ): Promise<{ page: Page; host: DesktopHost; userId: string }> {
    const { page, host } = await openWithHost(suite.session, "/login", { viewport });
    const userId = await signInNewUser(page, suite.standin);
    await page.goto(`${suite.session.server.origin}${path}`);
    await page.locator(`[data-page="${name}"]`).waitFor();
    return { page, host, userId };
  }

  /** The sign-in page the app opened last, visited in the browser: the "velka" link it ends on. */
  async function browseSignIn(host: DesktopHost): Promise<string> {
    await expect.poll(() => host.argsOf(OPEN_URL).length).toBeGreaterThan(0);
    const { url } = host.argsOf(OPEN_URL).at(-1) as { url: string };
    const browser = await suite.session.chromium.context.newPage();
    try {
      await browser.goto(url, { waitUntil: "commit" });
      return (await browser.locator("#velka-link").getAttribute("href"))!;
    } finally {
      await browser.close();
    }
  }

  async function roundTrip(host: DesktopHost): Promise<string> {
    const link = await browseSignIn(host);
    await host.emit(DEEP_LINK_EVENT, [link]);
    return link;
  }

  const checkLayout = (page: Page, name: string, viewport: Viewport) =>
    checkLayoutAndShoot(page, join(screenshots, `${name}-${viewport.width}.png`), viewport);

  const rows = (table: string) => suite.standin.control.rows(table);

  it("connects Google Calendar through the browser and the link, refuses forged and repeated callbacks, disconnects", async () => {
    suite.standin.control.setIntegrationAccount("google", { email: "ada@gmail.test" });
    const { page, host } = await signIn("/calendars", "CalendarsPage");
    await page.getByText("Sync events from Outlook Calendar").waitFor();
    expect(await page.getByText("Add Calendar").count()).toBe(0);
    await checkLayout(page, "calendars-empty", NARROW);

    await page.getByRole("button", { name: /Google Calendar/ }).click();
    const link = await roundTrip(host);
    expect(link).toMatch(
      /^velka:\/\/auth\/google-calendar\?code=[0-9a-f]+&state=[0-9a-z]+\.desktop\.google$/,
    );
    await page.getByText("ada@gmail.test").waitFor();
    await page.getByText("Add Calendar").waitFor();
    expect(rows("calendar_connections")).toHaveLength(1);
    await checkLayout(page, "calendars-connected", NARROW);

    // The same code again, and a code under a state no sign-in here made: nothing more.
    const code = new URL(link).searchParams.get("code");
    await host.emit(DEEP_LINK_EVENT, [
      `velka://auth/google-calendar?code=${code}&state=x1.desktop.google`,
    ]);
    await host.emit(DEEP_LINK_EVENT, [
      `velka://auth/outlook-calendar?code=forged&state=abc.desktop.outlook`,
    ]);
    await host.emit(DEEP_LINK_EVENT, [`velka://auth/outlook-calendar?code=forged`]);
    await page.waitForTimeout(300);
    expect(rows("calendar_connections")).toHaveLength(1);
    const functionCalls = suite.standin.control
      .requests()
      .filter((r) => r.path.endsWith("/calendar-auth"));
    expect(functionCalls).toHaveLength(1);

    await page.getByRole("button", { name: "Disconnect" }).click();
    await page.getByRole("button", { name: /Google Calendar/ }).waitFor();
    expect(rows("calendar_connections")).toEqual([]);
  });

  it("lists four task apps, connects Todoist then Linear, keeps todoist the default, picks a team", async () => {
    suite.standin.control.setIntegrationAccount("todoist", { email: "ada@todoist.test" });
    suite.standin.control.setIntegrationAccount("linear", { email: "ada@linear.test" });
    const { page, host, userId } = await signIn("/reminders", "TaskAppsPage");
    const taskApps = page.getByRole("region", { name: "Task apps" });
    await taskApps.getByText("Push tasks to this app").first().waitFor();
    expect(await taskApps.getByRole("button").allInnerTexts()).toEqual([
      expect.stringContaining("Google Tasks"),
      expect.stringContaining("Todoist"),
      expect.stringContaining("TickTick"),
      expect.stringContaining("Linear"),
    ]);
    await checkLayout(page, "task-apps-empty", NARROW);

    await taskApps.getByRole("button", { name: /Todoist/ }).click();
    await roundTrip(host);
    await taskApps.getByRole("button", { name: /Todoist.*Connected/ }).waitFor();
    await taskApps.getByRole("button", { name: /Linear/ }).click();
    await roundTrip(host);
    await taskApps.getByRole("button", { name: /Linear.*Connected/ }).waitFor();
    await expect
      .poll(
        () =>
          suite.standin.control.rows("user_settings").find((r) => r.user_id === userId)
            ?.default_task_provider,
      )
      .toBe("todoist");

    await page.getByRole("button", { name: /Target team/ }).click();
    await page
      .getByRole("dialog", { name: "Choose team" })
      .getByRole("button", { name: /Design/ })
      .click();
    await taskApps.getByRole("button", { name: /Connected · Design/ }).waitFor();
    await expect
      .poll(
        () =>
          rows("task_management_connections").find((r) => r.provider === "linear")
            ?.target_team_name,
      )
      .toBe("Design");
    await checkLayout(page, "task-apps-connected", NARROW);

    await taskApps.getByRole("button", { name: /Todoist/ }).click();
    await page.getByRole("alertdialog").getByRole("button", { name: "Disconnect" }).click();
    await taskApps.getByRole("button", { name: /Todoist.*Push tasks to this app/ }).waitFor();
    await expect
      .poll(
        () =>
          suite.standin.control.rows("user_settings").find((r) => r.user_id === userId)
            ?.default_task_provider,
      )
      .toBe("linear");
  });

  it.each([
    ["450 x 900", NARROW],
    ["1024 x 720", WIDE],
  ])(
    "at %s the integrations page offers the notes apps the notes-apps page connects",
    async (_, viewport) => {
      const { page } = await signIn("/integrations", "IntegrationsPage", viewport);
      const alerts: string[] = [];
      page.on("dialog", (dialog) => {
        alerts.push(dialog.message());
        void dialog.dismiss();
      });
      const offered = page.getByRole("region", { name: "Integrations" }).getByRole("button");
      await expect
        .poll(() => offered.allInnerTexts())
        .toEqual([
          expect.stringContaining("Notion"),
          expect.stringContaining("Obsidian"),
          expect.stringContaining("Slack"),
        ]);
      expect(await page.getByText("Soon", { exact: true }).count()).toBe(0);
      await checkLayout(page, "integrations", viewport);
      await offered.filter({ hasText: "Slack" }).click();
      await page.locator('[data-page="NotesAppsPage"]').waitFor();
      await page.getByRole("button", { name: /Slack/ }).waitFor();
      expect(alerts).toEqual([]);
    },
  );

  it("connects Notion with the auto-sync question and Slack onto its page", async () => {
    suite.standin.control.setIntegrationAccount("notion", { email: "ada@notion.test" });
    suite.standin.control.setIntegrationAccount("slack", { email: "ada@slack.test" });
    const { page, host } = await signIn("/notion", "NotesAppsPage", WIDE);
    await page.getByText("Sync notes & summaries to a Notion database").waitFor();
    await checkLayout(page, "notes-apps", WIDE);

    await page.getByRole("button", { name: /Notion/ }).click();
    const link = await roundTrip(host);
    const question = page.getByRole("alertdialog", { name: "Auto-sync to Notion?" });
    await question.waitFor();
    await question.getByRole("button", { name: "Turn On Auto-Sync" }).click();
    await expect.poll(() => rows("note_export_connections")[0]?.auto_sync).toBe(true);
    await page.getByText("Connected · Meeting Notes").waitFor();
    // The same link again is skipped; the page never uses a code twice.
    await host.emit(DEEP_LINK_EVENT, [link]);
    await page.waitForTimeout(300);
    expect(
      suite.standin.control.requests().filter((r) => r.path.endsWith("/note-export-auth")),
    ).toHaveLength(2);

    await page.getByRole("button", { name: /Slack/ }).click();
    await roundTrip(host);
    await page.locator('[data-page="NotesAppDetailPage"]').waitFor();
    expect(new URL(page.url()).pathname).toBe("/notion/slack");
    await page.getByRole("button", { name: /Target channel/ }).click();
    await page.getByRole("button", { name: "general" }).click();
    await page.getByText("general").first().waitFor();
    await expect
      .poll(() => rows("note_export_connections").find((r) => r.provider === "slack")?.target_id)
      .toBe("C0GENERAL");
    await checkLayout(page, "notes-app-slack", WIDE);
  });

  it("sets up Obsidian: folder, a token shown once, revoked, then disconnects", async () => {
    const { page } = await signIn("/notion", "NotesAppsPage");
    await page.getByRole("button", { name: /Obsidian/ }).click();
    await page.locator('[data-page="NotesAppDetailPage"]').waitFor();
    const folder = page.getByLabel("Vault folder");
    await folder.fill(" /Journal/ ");
    await page.getByRole("button", { name: "Save" }).click();
    await expect.poll(() => folder.inputValue()).toBe("Journal");
    expect(await page.getByRole("button", { name: "Save" }).count()).toBe(0);
    expect(rows("note_export_connections")[0].metadata).toEqual({ obsidian_folder: "Journal" });

    await folder.fill("Journal/../..");
    const alerts: string[] = [];
    page.on("dialog", (dialog) => {
      alerts.push(dialog.message());
      void dialog.accept();
    });
    await page.getByRole("button", { name: "Save" }).click();
    await expect.poll(() => alerts).toEqual(['A vault folder can\'t contain "..".']);
    expect(rows("note_export_connections")[0].metadata).toEqual({ obsidian_folder: "Journal" });
    await folder.fill("Journal");

    await page.getByRole("button", { name: "Generate plugin token" }).click();
    const dialog = page.getByRole("dialog", { name: "Copy your plugin token" });
    const token = await dialog.getByRole("textbox").inputValue();
    expect(token).toMatch(/^vko_[0-9a-f]{64}$/);
    await checkLayout(page, "obsidian-token", NARROW);
    await dialog.getByRole("button", { name: "Copy" }).click();
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(token);
    await dialog.getByRole("button", { name: "Done" }).click();
    await dialog.waitFor({ state: "detached" });
    expect(await page.content()).not.toContain(token);
    await page.getByText(`vko_…${token.slice(-4)}`).waitFor();
    await checkLayout(page, "obsidian", NARROW);

    await page.getByRole("button", { name: "Revoke token" }).click();
    await page.getByText("No plugin tokens yet", { exact: false }).waitFor();
    expect(rows("obsidian_tokens")[0].revoked_at).not.toBeNull();

    await page.getByRole("button", { name: /Disconnect Obsidian/ }).click();
    await page.getByRole("alertdialog").getByRole("button", { name: "Disconnect" }).click();
    await page.locator('[data-page="NotesAppsPage"]').waitFor();
    expect(rows("note_export_connections")).toEqual([]);
  });
});

describe("integrations whose icons the service lacks", () => {
  const suite = pagesSuite(NARROW, {
    screenshots,
    seed: ({ control }) => {
      for (const icon of ["notion-icon.png", "google-tasks-icon.png", "todoist-icon.jpg"]) {
        control.putObject("icons", icon, PNG, { contentType: "image/png" });
      }
    },
  });

  it.each([
    ["450 x 900", NARROW],
    ["1024 x 720", WIDE],
  ])("at %s show their app's letter instead, never a broken image", async (_, viewport) => {
    const { page } = await openWithHost(suite.session, "/login", { viewport });
    await signInNewUser(page, suite.standin);
    await page.goto(`${suite.session.server.origin}/integrations`);
    const integrations = page.getByRole("region", { name: "Integrations" });
    const letters = (scope: Locator) => scope.locator("[data-icon-fallback]").allInnerTexts();
    await expect.poll(() => letters(integrations)).toEqual(["O", "S"]);
    await expect.poll(() => loadedImages(integrations)).toEqual([1]);
    expect(await brokenImages(page)).toEqual([]);
    await checkLayoutAndShoot(
      page,
      join(screenshots, `integrations-missing-icons-${viewport.width}.png`),
      viewport,
    );

    await page.goto(`${suite.session.server.origin}/reminders`);
    const taskApps = page.getByRole("region", { name: "Task apps" });
    await expect.poll(() => letters(taskApps)).toEqual(["T", "L"]);
    await expect.poll(() => loadedImages(taskApps)).toEqual([1, 1]);
    expect(await brokenImages(page)).toEqual([]);
  });
});
