// Uploads from a page in Chromium whose origin is not the stand-in's: the browser lets the page
// send the exchange's headers and read back Location and Upload-Offset only as CORS allows.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startStandin, type Standin } from "../../tools/service-standin";
import { launchChromium, type Chromium } from "../build/chromium";
import { buildModuleFor, type StandinBuild } from "./standin-pages";
import { serveDirectory, type StaticServer } from "./static-server";

const PASSWORD = "correct-horse";
const MIB = 1024 * 1024;

describe("uploads from a page of another origin", () => {
  let standin: Standin;
  let harness: StandinBuild;
  let server: StaticServer;
  let chromium: Chromium;
  let userId: string;
  let page: Page;

  beforeAll(async () => {
    standin = await startStandin();
    harness = await buildModuleFor(standin, "e2e/upload-harness.ts", "upload-harness");
    server = await serveDirectory(harness.directory);
    chromium = await launchChromium();
  }, 120_000);

  afterAll(async () => {
    await chromium?.close();
    await server?.close();
    harness?.remove();
    await standin?.close();
  });

  beforeEach(async () => {
    standin.control.reset();
    userId = standin.control.addUser({ email: "ada@example.com", password: PASSWORD }).id;
    page = await chromium.context.newPage();
    await page.goto(`${server.origin}/blank.html`);
    await page.addScriptTag({
      type: "module",
      content: 'import * as harness from "/upload-harness.js"; window.__harness = harness;',
    });
    await page.waitForFunction(() => "__harness" in window);
  });

  /** Signs in inside the page and uploads a blob of `size` bytes (byte i holds i mod 251). */
  function uploadFromPage(size: number, objectPath: string): Promise<string | null> {
    return page.evaluate(
      async ({ size, objectPath, password }) => {
        const harness = (window as unknown as { __harness: typeof import("./upload-harness") })
          .__harness;
        const signIn = await harness.serviceClient.auth.signInWithPassword({
          email: "ada@example.com",
          password,
        });
        if (signIn.error) return `sign-in: ${signIn.error.message}`;
        const bytes = new Uint8Array(size).map((_byte, index) => index % 251);
        try {
          await harness.uploadBlobResumable(new Blob([bytes]), objectPath, "audio/ogg");
          return null;
        } catch (error) {
          return String(error);
        }
      },
      { size, objectPath, password: PASSWORD },
    );
  }

  const expectedBytes = (size: number) =>
    Buffer.from(new Uint8Array(size).map((_byte, index) => index % 251));

  it("runs the resumable exchange, resynchronising after a lost answer", async () => {
    expect(new URL(server.origin).port).not.toBe(new URL(standin.url).port);
    const size = 13 * MIB;
    const objectPath = `${userId}/cors/recording.ogg`;
    // The second PATCH is stored but its answer lost: only a readable Upload-Offset in the HEAD
    // answer lets the upload go on.
    standin.control.injectFault({
      match: "/storage/v1/upload/resumable/",
      method: "PATCH",
      skip: 1,
      dropAnswer: true,
    });

    expect(await uploadFromPage(size, objectPath)).toBeNull();

    expect(standin.control.objectBytes("audio", objectPath).equals(expectedBytes(size))).toBe(true);
    const exchange = standin.control
      .requests()
      .filter((request) => request.path.startsWith("/storage/v1/upload/resumable"))
      .map((request) => request.method);
    expect(exchange).toEqual(["POST", "PATCH", "PATCH", "PATCH", "HEAD", "PATCH", "HEAD"]);
  });

  it("sends a small blob through the plain storage upload", async () => {
    const objectPath = `${userId}/cors/clip.ogg`;
    expect(await uploadFromPage(4096, objectPath)).toBeNull();
    expect(standin.control.objects("audio")).toEqual([
      expect.objectContaining({ name: objectPath, size: 4096, contentType: "audio/ogg" }),
    ]);
    expect(standin.control.objectBytes("audio", objectPath).equals(expectedBytes(4096))).toBe(true);
  });
});
