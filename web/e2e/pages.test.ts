// Every window's page, built, served on 127.0.0.1 and rendered in headless Chromium, in a plain
// browser and with a stand-in of the desktop host's bridge. Screenshots go to e2e/screenshots/.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchChromium, type Chromium } from "../build/chromium";
import { serveDirectory, type StaticServer } from "./static-server";

const webRoot = join(__dirname, "..");
const screenshots = join(webRoot, "e2e", "screenshots");

const OVERLAYS = [
  { value: "meeting-toast", label: "meeting-toast-standup", text: "Meeting toast" },
  { value: "auto-stop-toast", label: "auto-stop-toast", text: "Auto-stop toast" },
  { value: "info-toast", label: "info-toast", text: "Info toast" },
  { value: "recording-indicator", label: "recording-indicator", text: "Recording indicator" },
  { value: "brimwatch", label: "brimwatch", text: "Assistant bar" },
  { value: "voice-glow", label: "voice-glow", text: "Voice glow" },
];

/** Runs before the page's scripts: the host's bridge as a recorder, and stored choices. */
function prepare({ label, storage }: { label: string | null; storage: Record<string, string> }) {
  for (const [key, value] of Object.entries(storage)) localStorage.setItem(key, value);
  if (label === null) return;
  const calls: Array<{ cmd: string; args: unknown }> = [];
  Object.assign(window, {
    __VELKA_CALLS__: calls,
    __VELKA_BRIDGE__: {
      label,
      invoke: async (cmd: string, args: unknown) => {
        calls.push({ cmd, args });
        if (cmd === "plugin:app|version") return "0.1.28";
        return null;
      },
      listen: async () => () => {},
    },
  });
}

interface Visit {
  page: Page;
  requests: string[];
  failures: string[];
}

describe("built pages in Chromium", () => {
  let server: StaticServer;
  let chromium: Chromium;

  beforeAll(async () => {
    mkdirSync(screenshots, { recursive: true });
    server = await serveDirectory(join(webRoot, "dist"));
    chromium = await launchChromium({ width: 480, height: 720 });
  });

  afterAll(async () => {
    await chromium?.close();
    await server?.close();
  });

  async function visit(
    search: string,
    { label = null, storage = {} }: { label?: string | null; storage?: Record<string, string> },
  ): Promise<Visit> {
    const page = await chromium.context.newPage();
    const requests: string[] = [];
    const failures: string[] = [];
    page.on("request", (request) => requests.push(new URL(request.url()).pathname));
    page.on("response", (response) => {
      if (response.status() >= 400) failures.push(`${response.status()} ${response.url()}`);
    });
    page.on("pageerror", (error) => failures.push(`page error: ${error.message}`));
    page.on("console", (message) => {
      if (message.type() === "error") failures.push(`console: ${message.text()}`);
    });
    await page.addInitScript(prepare, { label, storage });
    await page.goto(`${server.origin}/${search}`);
    await page.evaluate(() => document.fonts.ready.then(() => undefined));
    return { page, requests, failures };
  }

  it("main window: the application, in the brand's fonts and colours", async () => {
    const { page, requests, failures } = await visit("", { label: "main" });
    await page.getByText("Main window").waitFor();
    const logo = page.getByRole("img", { name: "Velka" });
    await logo.waitFor();
    expect(await logo.evaluate((img: HTMLImageElement) => img.naturalWidth)).toBeGreaterThan(0);
    const look = await page.evaluate(() => ({
      overlay: document.documentElement.classList.contains("velka-overlay-window"),
      background: getComputedStyle(document.body).backgroundColor,
      bodyFont: getComputedStyle(document.body).fontFamily,
      poppins: document.fonts.check('300 16px "Poppins"'),
      heading: document.fonts.check('500 16px "LT Wave"'),
      mono: document.fonts.check('400 16px "LT Wave Mono"'),
    }));
    expect(look).toMatchObject({
      overlay: false,
      background: "rgb(250, 249, 248)",
      poppins: true,
      heading: true,
    });
    expect(look.bodyFont).toContain("Poppins");
    expect(requests.some((path) => /\/assets\/App-[\w-]+\.js$/.test(path))).toBe(true);
    expect(failures).toEqual([]);
    await page.screenshot({ path: join(screenshots, "main.png") });
    await page.close();
  });

  it("main window in a plain browser: no bridge, still the application", async () => {
    const { page, failures } = await visit("", {});
    await page.getByText("outside the desktop app", { exact: false }).waitFor();
    expect(failures).toEqual([]);
    await page.close();
  });

  it.each(OVERLAYS)("$value: its own page on a transparent window", async (overlay) => {
    const { page, requests, failures } = await visit(`?velka-window=${overlay.value}`, {
      label: overlay.label,
      storage: { velka_theme_mode: "dark", velka_system_language: "ja" },
    });
    await page.getByText(overlay.text).waitFor();
    await page.getByText(overlay.label, { exact: true }).waitFor();
    const look = await page.evaluate(() => {
      const root = document.documentElement;
      const card = document.querySelector("#root > div")!;
      return {
        overlay: root.classList.contains("velka-overlay-window"),
        theme: root.getAttribute("data-velka-theme"),
        lang: root.lang,
        colorScheme: getComputedStyle(root).colorScheme,
        backgrounds: [root, document.body, document.getElementById("root")!].map(
          (element) => getComputedStyle(element).backgroundColor,
        ),
        card: getComputedStyle(card).backgroundColor,
      };
    });
    expect(look).toEqual({
      overlay: true,
      theme: "dark",
      lang: "ja",
      colorScheme: "normal",
      backgrounds: ["rgba(0, 0, 0, 0)", "rgba(0, 0, 0, 0)", "rgba(0, 0, 0, 0)"],
      card: "rgb(38, 34, 31)",
    });
    // An overlay loads only the entry module and its own page module.
    expect(requests.filter((path) => /\/assets\/App-[\w-]+\.js$/.test(path))).toEqual([]);
    expect(failures).toEqual([]);
    await page.screenshot({
      path: join(screenshots, `${overlay.value}.png`),
      omitBackground: true,
    });
    await page.close();
  });
});
