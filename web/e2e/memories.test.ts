// The memory library against the hosted-service stand-in in headless Chromium: boards and graph
// at the main window's size and wide, a forget that shows at once (and comes back when the service
// refused it), an entity renamed in the drawer, and a node dragged and the view zoomed.
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { SeededMemoryLibrary } from "../../tools/service-standin/memory-seed";
import { pagesSuite } from "./pages-suite";
import { signInNewUser } from "./sign-in";

const NARROW = { width: 450, height: 900 };
const WIDE = { width: 1280, height: 800 };
const screenshots = join(__dirname, "screenshots");

describe("memory library against the service", () => {
  const suite = pagesSuite(WIDE, { screenshots });
  let library: SeededMemoryLibrary;

  /** Signs a user with the seeded library in through the form and opens "/memories". */
  async function openMemories(viewport = WIDE): Promise<Page> {
    const page = await suite.session.open("/login", { viewport });
    await signInNewUser(page, suite.standin, {
      canUseMemory: true,
      setUp: (userId) => (library = suite.standin.control.seedMemoryLibrary(userId)),
    });
    await page.goto(`${suite.session.server.origin}/memories`);
    await page.getByRole("heading", { name: "Project Atlas" }).waitFor();
    return page;
  }

  const board = (page: Page, key: string) => page.locator(`[data-board="${key}"]`);
  const memoryCalls = () =>
    suite.standin.control.requests().filter((request) => request.path === "/functions/v1/memory");

  /** The centre of a node's circle on the page. */
  async function nodeCentre(page: Page, nodeId: string) {
    const box = (await page.locator(`[data-node-id="${nodeId}"] circle`).boundingBox())!;
    return { x: box.x + box.width / 2, y: box.y + box.height / 2, r: box.width / 2 };
  }

  /** Waits until the node has cooled down: it moves less than half a pixel in 250 ms. A large
   *  layout takes long to count as settled, but it is this calm once its temperature is low. */
  async function calmNode(page: Page, nodeId: string) {
    let last = await nodeCentre(page, nodeId);
    for (;;) {
      await page.waitForTimeout(250);
      const next = await nodeCentre(page, nodeId);
      if (Math.hypot(next.x - last.x, next.y - last.y) < 0.5) return next;
      last = next;
    }
  }

  async function showGraph(page: Page) {
    await page.getByRole("button", { name: "Graph" }).click();
    await page.locator("[data-node-id]").first().waitFor();
    return page.getByTestId("memory-graph");
  }

  it.each([
    ["450 x 900", NARROW],
    ["1280 x 800", WIDE],
  ])("at %s shows the boards and the graph", async (label, viewport) => {
    const page = await openMemories(viewport);
    await expect.poll(() => board(page, "atlas").getByRole("listitem").count()).toBe(6);
    expect(await board(page, "atlas").getByText("+ 4 more").isVisible()).toBe(true);
    expect(await board(page, "secrets").getByText("Guest Wi-Fi password ••••").isVisible()).toBe(
      true,
    );
    const cards = await page.locator("[data-board]").evaluateAll((nodes) =>
      nodes.map((node) => {
        const box = node.getBoundingClientRect();
        return { left: box.left, right: box.right };
      }),
    );
    for (const card of cards) expect(card.right).toBeLessThanOrEqual(viewport.width);
    if (viewport === NARROW) expect(new Set(cards.map((card) => card.left)).size).toBe(1);
    await page.screenshot({
      path: join(screenshots, `memory-boards-${label.replace(/ /g, "")}.png`),
    });

    await showGraph(page);
    await calmNode(page, `entity:${library.entities.atlas}`);
    expect(await page.locator("[data-node-id]").count()).toBe(22);
    expect(await page.getByTestId("memory-graph").getByText("Maya Chen").count()).toBe(1);
    await page.screenshot({
      path: join(screenshots, `memory-graph-${label.replace(/ /g, "")}.png`),
    });
    const calls = memoryCalls().map((call) => (call.body as { action: string }).action);
    expect(calls.filter((action) => action === "boards")).toHaveLength(1);
    expect(calls.filter((action) => action === "graph")).toHaveLength(1);
  });

  it("reveals a secret in place once", async () => {
    const page = await openMemories();
    await board(page, "secrets").getByText("Guest Wi-Fi password ••••").click();
    await board(page, "secrets").getByText("Guest Wi-Fi password: atlas-guest-25").waitFor();
    await board(page, "secrets").getByText("Guest Wi-Fi password: atlas-guest-25").click();
    const reveals = memoryCalls().filter(
      (call) => (call.body as { action: string }).action === "reveal",
    );
    expect(reveals).toHaveLength(1);
    expect(await page.getByRole("dialog").count()).toBe(0);
  });

  it("at 450 x 900 takes a forgotten memory off its boards at once, before the service answers", async () => {
    const page = await openMemories(NARROW);
    await board(page, "atlas").getByText("Maya leads the Atlas launch").click();
    const drawer = page.getByRole("dialog");
    await drawer.getByRole("heading", { name: "Maya leads the Atlas launch" }).waitFor();
    await page.waitForTimeout(400); // the drawer's entrance
    await page.screenshot({ path: join(screenshots, "memory-drawer-450x900.png") });
    await drawer.getByRole("button", { name: "Forget this memory" }).click();
    suite.standin.control.injectFault({ match: "/functions/v1/memory", hold: true });
    await page.getByRole("button", { name: "Forget", exact: true }).click();

    await expect.poll(() => page.getByText("Maya leads the Atlas launch").count()).toBe(0);
    expect(suite.standin.control.heldRequests()).toHaveLength(1);
    expect(await board(page, "atlas").locator("header").textContent()).toContain("9");
    expect(await board(page, "recent").locator("header").textContent()).toContain("2");
    suite.standin.control.releaseHeld();

    await expect
      .poll(() =>
        memoryCalls().some(
          (call) => (call.body as { feedbackType?: string }).feedbackType === "forget",
        ),
      )
      .toBe(true);
    await page.getByRole("button", { name: "Refresh" }).click();
    await expect
      .poll(
        () =>
          memoryCalls().filter((call) => (call.body as { action: string }).action === "boards")
            .length,
      )
      .toBe(2);
    expect(await page.getByText("Maya leads the Atlas launch").count()).toBe(0);
  });

  it("brings a memory back after a forget the service refused", async () => {
    const page = await openMemories();
    const pilot = () => board(page, "recent").getByText("Northwind wants a pilot in Q3");
    await pilot().click();
    await page.getByRole("dialog").getByRole("button", { name: "Forget this memory" }).click();
    suite.standin.control.failMemoryAction({ action: "feedback", error: "Memory service is busy" });
    suite.standin.control.injectFault({ match: "/functions/v1/memory", hold: true });
    await page.getByRole("button", { name: "Forget", exact: true }).click();
    // The memory leaves the board at once; its request reaches the service when the page sends it.
    await expect.poll(() => pilot().count()).toBe(0);
    await expect.poll(() => suite.standin.control.heldRequests()).toHaveLength(1);

    suite.standin.control.releaseHeld();
    // The store drops its data, and the page loads the boards again by itself.
    await pilot().waitFor();
    expect(await board(page, "recent").locator("header").textContent()).toContain("3");
    expect(await page.getByText("Memory service is busy").count()).toBe(0);
  });

  it("relabels an entity's node once it is renamed in the drawer", async () => {
    const page = await openMemories();
    await showGraph(page);
    const maya = `entity:${library.entities.maya}`;
    const { x, y } = await calmNode(page, maya);
    await page.mouse.click(x, y);
    const drawer = page.getByRole("dialog");
    await drawer.getByRole("heading", { name: "Maya Chen" }).waitFor();
    await drawer.getByRole("button", { name: "Rename entity" }).click();
    await drawer.getByRole("textbox").fill("Maya Chen-Ortiz");
    await drawer.getByRole("button", { name: "Save" }).click();
    await drawer.getByRole("heading", { name: "Maya Chen-Ortiz" }).waitFor();
    await drawer.getByRole("button", { name: "Close" }).click();
    await page.locator(`[data-node-id="${maya}"] text`, { hasText: "Maya Chen-Ortiz" }).waitFor();
    const entity = memoryCalls().find(
      (call) => (call.body as { action: string }).action === "entity_update",
    );
    expect(entity?.body).toEqual({
      action: "entity_update",
      entityId: library.entities.maya,
      displayName: "Maya Chen-Ortiz",
    });
  });

  it("drags a node without selecting it and zooms the view", async () => {
    const page = await openMemories();
    const graph = await showGraph(page);
    const atlas = `entity:${library.entities.atlas}`;
    const start = await calmNode(page, atlas);
    await page.mouse.move(start.x, start.y);
    await page.mouse.down();
    await page.mouse.move(start.x + 60, start.y + 40, { steps: 8 });
    const held = await nodeCentre(page, atlas);
    expect(Math.abs(held.x - (start.x + 60))).toBeLessThan(2);
    expect(Math.abs(held.y - (start.y + 40))).toBeLessThan(2);
    await page.mouse.up();
    expect(await page.getByRole("dialog").count()).toBe(0);

    await page.getByRole("button", { name: "Zoom in" }).click();
    await page.getByRole("button", { name: "Zoom in" }).click();
    expect(await graph.getAttribute("data-zoom")).toBe("1.44");
    const zoomed = await calmNode(page, atlas);
    expect(zoomed.r / start.r).toBeCloseTo(1.44, 1);
    await page.screenshot({ path: join(screenshots, "memory-graph-dragged-zoomed.png") });
  });
});
