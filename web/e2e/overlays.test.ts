// The overlay pages, built and rendered in headless Chromium at their windows' sizes, fed the way
// their launchers and the main window feed them, through a stand-in of the desktop host's bridge.
// Screenshots go to e2e/screenshots/overlays/.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { launchChromium, type Chromium } from "../build/chromium";
import { DesktopHost, type HostCall } from "./desktop-host";
import { serveDirectory, type StaticServer } from "./static-server";

const webRoot = join(__dirname, "..");
const screenshots = join(webRoot, "e2e", "screenshots", "overlays");

interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

describe("overlay pages in Chromium", () => {
  let server: StaticServer;
  let chromium: Chromium;
  let failures: string[];

  beforeAll(async () => {
    mkdirSync(screenshots, { recursive: true });
    server = await serveDirectory(join(webRoot, "dist"));
    chromium = await launchChromium();
  });

  afterAll(async () => {
    await chromium?.close();
    await server?.close();
  });

  /** Opens an overlay page in a viewport the size of its window. */
  async function open(
    query: Record<string, string>,
    size: { width: number; height: number },
    { label, theme = "light" }: { label: string; theme?: "light" | "dark" },
  ): Promise<Page> {
    const page = await chromium.context.newPage();
    failures = [];
    page.on("pageerror", (error) => failures.push(`page error: ${error.message}`));
    page.on("console", (message) => {
      if (message.type() === "error") failures.push(`console: ${message.text()}`);
    });
    await page.setViewportSize(size);
    // The choice the main window stored.
    await page.addInitScript((mode) => localStorage.setItem("velka_theme_mode", mode), theme);
    const host = await DesktopHost.attach(page, { label });
    host.windows.add("main");
    hosts.set(page, host);
    await page.goto(`${server.origin}/index.html?${new URLSearchParams(query)}`);
    await page.evaluate(() => document.fonts.ready.then(() => undefined));
    return page;
  }

  /** The desktop host of each page `open` opened. */
  const hosts = new WeakMap<Page, DesktopHost>();

  function deliver(page: Page, event: string, payload: unknown): Promise<void> {
    return hosts.get(page)!.emit(event, payload);
  }

  function calls(page: Page): HostCall[] {
    return hosts.get(page)!.calls;
  }

  /** Stops every animation, so that boxes are measured where the layout puts them. */
  async function stillAnimations(page: Page): Promise<void> {
    await page.addStyleTag({ content: "*, *::before, *::after { animation: none !important; }" });
  }

  /** The element's box once its entry animation has settled (a scaling entrance skews the box). */
  async function box(page: Page, selector: string): Promise<Box> {
    const element = page.locator(selector).first();
    await element.evaluate((node) =>
      Promise.all(
        node
          .getAnimations()
          .filter((animation) => animation.effect?.getComputedTiming().iterations !== Infinity)
          .map((animation) => animation.finished),
      ),
    );
    const rect = (await element.boundingBox())!;
    return { left: rect.x, top: rect.y, right: rect.x + rect.width, bottom: rect.y + rect.height };
  }

  /** Lets the entry animations finish before a picture is taken. */
  async function shoot(page: Page, name: string): Promise<void> {
    await page.waitForTimeout(400);
    await page.screenshot({ path: join(screenshots, `${name}.png`), omitBackground: true });
  }

  it.each(["light", "dark"] as const)(
    "meeting reminder (%s): a card in the top right corner that fits its window",
    async (theme) => {
      const start = new Date(Date.now() + 5 * 60_000 + 20_000).toISOString();
      const page = await open(
        {
          "velka-window": "meeting-toast",
          "eventId": "evt-42",
          "title": "Quarterly planning with the design and engineering teams",
          "start": start,
          "join": "https://meet.example.com/abc-defg-hij",
          "durationMs": "600000",
        },
        { width: 380, height: 150 },
        { label: "meeting-toast-evt-42", theme },
      );
      await page.getByText("Starts in 5 min").waitFor();
      const pulse = await page.evaluate(
        () => getComputedStyle(document.querySelector(".velka-toast-btn--primary")!).animationName,
      );
      expect(pulse).toBe("velka-pulse-grow");
      await shoot(page, `meeting-toast-${theme}`);
      await stillAnimations(page);
      const card = await box(page, ".velka-toast-card");
      expect(card).toMatchObject({ left: 28, top: 12, right: 368 });
      expect(card.bottom).toBeLessThanOrEqual(150);
      const buttons = await page.locator(".velka-toast-btn").all();
      const [startBox, joinBox] = await Promise.all(buttons.map((b) => b.boundingBox()));
      expect(startBox!.width).toBeCloseTo(joinBox!.width, 0);
      const look = await page.evaluate(() => ({
        card: getComputedStyle(document.querySelector(".velka-toast-card")!).backgroundColor,
        icon: (document.querySelector(".velka-toast-icon") as HTMLImageElement).naturalWidth,
      }));
      expect(look).toEqual({
        card: theme === "dark" ? "rgb(38, 34, 31)" : "rgb(255, 255, 255)",
        icon: 1024,
      });

      await page.getByRole("button", { name: "Start note-taking" }).click();
      await vi.waitFor(() =>
        expect(calls(page).some((call) => call.cmd === "plugin:window|close")).toBe(true),
      );
      expect(
        calls(page)
          .map((call) => call.cmd)
          .slice(-5),
      ).toEqual([
        "plugin:window|show",
        "plugin:window|unminimize",
        "plugin:window|set_focus",
        "plugin:event|emit",
        "plugin:window|close",
      ]);
      expect(failures).toEqual([]);
      await page.close();
    },
  );

  it("meeting reminder without a join address: one button across the row", async () => {
    const page = await open(
      { "velka-window": "meeting-toast", "title": "Meeting detected" },
      { width: 380, height: 150 },
      { label: "meeting-toast-detected-1" },
    );
    await page.getByText("Starting soon").waitFor();
    await shoot(page, "meeting-toast-detected");
    await stillAnimations(page);
    const row = await box(page, ".velka-toast-actions");
    const only = await box(page, ".velka-toast-btn");
    expect(only.right - only.left).toBeCloseTo(row.right - row.left, 0);
    await page.close();
  });

  it("auto-stop countdown: an alert counting down inside its window", async () => {
    const page = await open(
      {
        "velka-window": "auto-stop-toast",
        "reason": "silence",
        "fireAt": String(Date.now() + 60_000),
        "durationMs": "120000",
      },
      { width: 380, height: 168 },
      { label: "auto-stop-toast" },
    );
    await page.getByRole("alert").waitFor();
    await page.getByText(/^Stopping in 5\ds$/).waitFor();
    expect(await page.getByText("No audio detected").count()).toBe(1);
    const card = await box(page, ".velka-toast-card");
    expect(card.bottom).toBeLessThanOrEqual(168);
    const fill = await page.evaluate(() => {
      const bar = document.querySelector(".velka-toast-progress")!.getBoundingClientRect();
      const fill = document.querySelector(".velka-toast-progress-fill")!.getBoundingClientRect();
      return fill.width / bar.width;
    });
    expect(fill).toBeGreaterThan(0.4);
    expect(fill).toBeLessThanOrEqual(0.5);
    await shoot(page, "auto-stop-toast");
    expect(failures).toEqual([]);
    await page.close();
  });

  it("information toast: heading and line, in its window", async () => {
    const page = await open(
      { "velka-window": "info-toast", "title": "Recording started", "body": "Meeting detected" },
      { width: 380, height: 118 },
      { label: "info-toast", theme: "dark" },
    );
    await page.getByRole("status").waitFor();
    expect(await page.getByRole("status").innerText()).toContain("Recording started");
    const card = await box(page, ".velka-toast-card");
    expect(card.bottom).toBeLessThanOrEqual(118);
    await shoot(page, "info-toast");
    expect(failures).toEqual([]);
    await page.close();
  });

  it("recording indicator: the pill fits its window with and without a meeting title", async () => {
    const page = await open(
      { "velka-window": "recording-indicator" },
      { width: 200, height: 44 },
      { label: "recording-indicator" },
    );
    await page.locator(".velka-ind-card").waitFor();
    await deliver(page, "velka:indicator:state", { phase: "recording", elapsed: 754 });
    await page.getByText("12:34").waitFor();
    let pill = await box(page, ".velka-ind-card");
    expect(pill.left).toBeGreaterThanOrEqual(0);
    expect(pill.right).toBeLessThanOrEqual(200);
    expect(pill.bottom - pill.top).toBe(36);
    await shoot(page, "recording-indicator");

    const title = "Weekly product sync with the platform team";
    await deliver(page, "velka:indicator:state", {
      phase: "paused",
      elapsed: 3725,
      meetingTitle: title,
    });
    await page.setViewportSize({ width: 320, height: 44 });
    await page.getByText("1:02:05").waitFor();
    await page.getByText("Paused").waitFor();
    pill = await box(page, ".velka-ind-card");
    expect(pill.left).toBeGreaterThanOrEqual(0);
    expect(pill.right).toBeLessThanOrEqual(320);
    const titleBox = await box(page, ".velka-ind-title");
    expect(titleBox.right - titleBox.left).toBeLessThanOrEqual(150);
    await shoot(page, "recording-indicator-paused");

    expect(calls(page).filter((call) => call.cmd === "plugin:window|set_size")).toEqual([
      {
        cmd: "plugin:window|set_size",
        args: { label: "recording-indicator", value: { width: 200, height: 44 } },
      },
      {
        cmd: "plugin:window|set_size",
        args: { label: "recording-indicator", value: { width: 320, height: 44 } },
      },
    ]);
    expect(failures).toEqual([]);
    await page.close();
  });

  it("assistant bar: a one-line bar that grows into a chat", async () => {
    const page = await open(
      { "velka-window": "brimwatch" },
      { width: 640, height: 84 },
      { label: "brimwatch" },
    );
    await page.getByPlaceholder("Ask, or tell Brimwatch what to write…").waitFor();
    await shoot(page, "brimwatch");
    await page.getByRole("textbox").fill("Draft a reply saying I can make Thursday");
    await page.keyboard.press("Enter");
    await deliver(page, "activity://fused", {
      generating: false,
      draftError: null,
      ctx: { onScreen: { app: "Mail", windowTitle: "Re: Thursday planning" } },
      chat: [
        { role: "user", text: "Draft a reply saying I can make Thursday" },
        {
          role: "brimwatch",
          kind: "answer",
          text: "Hi Sam,\n\nThursday works for me. See you then!\n\nBest,\nAlex",
        },
      ],
    });
    await page.setViewportSize({ width: 640, height: 360 });
    await page.getByText("keep asking, or tell it what to write").waitFor();
    await shoot(page, "brimwatch-chat");
    const commands = calls(page).map((call) => call.cmd);
    expect(commands).toContain("activity_trigger_tick");
    expect(commands).toContain("plugin:event|emit");
    expect(failures).toEqual([]);
    await page.close();
  });

  it("voice glow: three animated layers on a see-through window", async () => {
    const page = await open(
      { "velka-window": "voice-glow" },
      { width: 640, height: 200 },
      { label: "voice-glow" },
    );
    await page.locator(".voiceglow-core").waitFor();
    const animations = await page.evaluate(() =>
      [".voiceglow-layer-1", ".voiceglow-layer-2", ".voiceglow-core"].map(
        (selector) => getComputedStyle(document.querySelector(selector)!).animationName,
      ),
    );
    expect(animations).toEqual(["voiceglow-breathe", "voiceglow-breathe", "voiceglow-core-pulse"]);
    await shoot(page, "voice-glow");
    expect(failures).toEqual([]);
    await page.close();
  });
});
