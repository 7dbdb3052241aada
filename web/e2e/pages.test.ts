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
  { value: "meeting-toast", label: "meeting-toast-standup", module: "MeetingToast" },
  { value: "auto-stop-toast", label: "auto-stop-toast", module: "AutoStopToast" },
  { value: "info-toast", label: "info-toast", module: "InfoToast" },
  { value: "recording-indicator", label: "recording-indicator", module: "RecordingIndicator" },
  { value: "brimwatch", label: "brimwatch", module: "BrimwatchHud" },
  { value: "voice-glow", label: "voice-glow", module: "VoiceGlow" },
];

/** The translation tables loaded apart from the entry module, by their modules' names. */
const TABLES = ["es", "fr", "de", "ja", "zh-Hans", "zh-Hant"];
/** Whether a page module's chunk (named after its file) was fetched. */
const fetchedModule = (requests: string[], name: string) =>
  requests.some((path) => new RegExp(`/assets/${name}-[\\w-]+\\.js$`).test(path));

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
    await page.locator("#root > *").first().waitFor();
    const look = await page.evaluate(async () => {
      // Every brand face loads from /brand/fonts/.
      const faces = await Promise.all(
        [
          '300 16px "Poppins"',
          '600 16px "Poppins"',
          '500 16px "LT Wave"',
          '400 16px "LT Wave Mono"',
        ].map(async (font) => (await document.fonts.load(font)).length),
      );
      return {
        overlay: document.documentElement.classList.contains("velka-overlay-window"),
        background: getComputedStyle(document.body).backgroundColor,
        bodyFont: getComputedStyle(document.body).fontFamily,
        faces,
      };
    });
    expect(look).toEqual({
      overlay: false,
      background: "rgb(250, 249, 248)",
      bodyFont: 'Poppins, "Helvetica Neue", Helvetica, Arial, sans-serif',
      faces: [1, 1, 1, 1],
    });
    expect(fetchedModule(requests, "App")).toBe(true);
    // English comes with the entry module: no other language's table is fetched.
    expect(TABLES.filter((table) => fetchedModule(requests, table))).toEqual([]);
    expect(failures).toEqual([]);
    await page.screenshot({ path: join(screenshots, "main.png") });
    await page.close();
  });

  it("main window in a plain browser: no bridge, still the application", async () => {
    const { page, failures } = await visit("", {});
    await page.locator("#root > *").first().waitFor();
    expect(failures).toEqual([]);
    await page.close();
  });

  it.each(OVERLAYS)("$value: its own page on a transparent window", async (overlay) => {
    const { page, requests, failures } = await visit(`?velka-window=${overlay.value}`, {
      label: overlay.label,
      storage: { velka_theme_mode: "dark", velka_system_language: "ja" },
    });
    await page.waitForLoadState("networkidle");
    const look = await page.evaluate(() => {
      const root = document.documentElement;
      return {
        overlay: root.classList.contains("velka-overlay-window"),
        theme: root.getAttribute("data-velka-theme"),
        lang: root.lang,
        colorScheme: getComputedStyle(root).colorScheme,
        backgrounds: [root, document.body, document.getElementById("root")!].map(
          (element) => getComputedStyle(element).backgroundColor,
        ),
        surface: getComputedStyle(root).getPropertyValue("--card").trim(),
      };
    });
    expect(look).toEqual({
      overlay: true,
      theme: "dark",
      lang: "ja",
      colorScheme: "normal",
      backgrounds: ["rgba(0, 0, 0, 0)", "rgba(0, 0, 0, 0)", "rgba(0, 0, 0, 0)"],
      surface: "#26221f",
    });
    // An overlay loads only the entry module and its own page module.
    expect(fetchedModule(requests, overlay.module)).toBe(true);
    expect(fetchedModule(requests, "App")).toBe(false);
    // The stored language's table, and no other.
    expect(TABLES.filter((table) => fetchedModule(requests, table))).toEqual(["ja"]);
    expect(failures).toEqual([]);
    await page.screenshot({
      path: join(screenshots, `${overlay.value}.png`),
      omitBackground: true,
    });
    await page.close();
  });
});
