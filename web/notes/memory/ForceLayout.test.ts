import { describe, expect, it } from "vitest";
import { ForceLayout, MIN_TEMPERATURE } from "./ForceLayout";
import type { MemoryGraphEdge, MemoryGraphNode } from "./memory-types";
import { seededRandom } from "./seeded-random";

const entity = (id: string): MemoryGraphNode => ({
  id: `entity:${id}`,
  ref_id: id,
  kind: "entity",
  label: id,
});
const memory = (id: string): MemoryGraphNode => ({
  id: `memory:${id}`,
  ref_id: id,
  kind: "memory",
  label: id,
});
const edge = (source: string, target: string): MemoryGraphEdge => ({
  id: `${source}-${target}`,
  source,
  target,
  kind: "mentions",
});

const positions = (layout: ForceLayout) => layout.nodes.map((node) => [node.x, node.y]);
const isCold = (layout: ForceLayout) => layout.temperature <= MIN_TEMPERATURE + 0.0001;

/** Ticks until the layout counts as cold; answers how many ticks that took. */
function ticksUntilCold(layout: ForceLayout): number {
  let ticks = 0;
  while (!isCold(layout)) {
    layout.tick();
    ticks++;
  }
  return ticks;
}

describe("ForceLayout seeding", () => {
  it("places the nodes on a sunflower spiral in answer order, at rest and at temperature 1", () => {
    const layout = new ForceLayout(seededRandom(1));
    layout.seed([entity("a"), memory("b"), memory("c")], []);
    const phi = Math.PI * (3 - Math.sqrt(5));
    layout.nodes.forEach((node, i) => {
      const distance = 26 * Math.sqrt(i + 1);
      expect(node.x).toBeCloseTo(distance * Math.cos(i * phi), 10);
      expect(node.y).toBeCloseTo(distance * Math.sin(i * phi), 10);
      expect([node.vx, node.vy, node.pinned]).toEqual([0, 0, false]);
    });
    expect(positions(layout)[0]).toEqual([26, 0]);
    expect(layout.temperature).toBe(1);
  });

  it("counts a dangling edge in the degree but keeps no spring for it", () => {
    const nodes = [entity("a"), memory("b")];
    const withDangling = new ForceLayout(seededRandom(1));
    withDangling.seed(nodes, [edge("entity:a", "memory:b"), edge("entity:a", "entity:gone")]);
    expect(withDangling.nodes.map((node) => node.degree)).toEqual([2, 1]);
    expect(withDangling.edges.map((kept) => kept.id)).toEqual(["entity:a-memory:b"]);
    expect(ForceLayout.radius(withDangling.nodes[0])).toBeCloseTo(28.8);

    const without = new ForceLayout(seededRandom(1));
    without.seed(nodes, [edge("entity:a", "memory:b")]);
    for (let i = 0; i < 20; i++) {
      withDangling.tick();
      without.tick();
    }
    expect(positions(withDangling)).toEqual(positions(without));
  });

  it.each([
    ["an entity without edges", { kind: "entity", degree: 0 }, 26],
    ["a memory of degree 1", { kind: "memory", degree: 1 }, 16.4],
    ["an entity of degree 20", { kind: "entity", degree: 20 }, 42],
    ["a memory of degree 12", { kind: "memory", degree: 12 }, 31],
  ] as const)("gives %s a radius of %s", (_, node, radius) => {
    expect(ForceLayout.radius(node)).toBeCloseTo(radius);
  });
});

describe("ForceLayout ticks", () => {
  it("answer false without nodes and leave the temperature alone", () => {
    const layout = new ForceLayout();
    layout.seed([], []);
    expect(layout.tick()).toBe(false);
    expect(layout.temperature).toBe(1);
  });

  it("cool to the floor after 259 ticks, and after 190 and 198 from a drag's reheats", () => {
    const layout = new ForceLayout(seededRandom(2));
    layout.seed([memory("only")], []);
    for (let i = 0; i < 258; i++) layout.tick();
    expect(layout.temperature).toBeGreaterThan(MIN_TEMPERATURE + 0.0001);
    layout.tick();
    expect(layout.temperature).toBe(MIN_TEMPERATURE);

    layout.beginDrag("memory:only");
    expect(layout.temperature).toBe(0.35);
    expect(ticksUntilCold(layout)).toBe(190);
    layout.endDrag("memory:only");
    expect(layout.temperature).toBe(0.4);
    expect(ticksUntilCold(layout)).toBe(198);
  });

  it("settle a one-node graph near the origin once cold and slow", () => {
    const layout = new ForceLayout(seededRandom(3));
    layout.seed([entity("only")], []);
    let ticks = 1;
    while (layout.tick()) ticks++;
    expect(ticks).toBeGreaterThanOrEqual(259);
    expect(ticks).toBeLessThan(2000);
    const [node] = layout.nodes;
    expect(Math.hypot(node.vx, node.vy)).toBeLessThan(0.35);
    expect(Math.hypot(node.x, node.y)).toBeLessThan(26);
  });

  it("jitter coincident nodes apart by a small random separation", () => {
    const draws = [0.75, 0.75];
    const layout = new ForceLayout(() => draws.shift() ?? 0.5);
    layout.seed([memory("a"), memory("b")], []);
    layout.moveGrabbed("memory:a", 10, 10);
    layout.moveGrabbed("memory:b", 10, 10);
    layout.tick();
    const [a, b] = layout.nodes;
    expect(draws).toEqual([]);
    for (const value of [a.x, a.y, b.x, b.y]) expect(Number.isFinite(value)).toBe(true);
    // dx = dy = 0.025: a is pushed along +x +y and b the other way, by a bounded step.
    expect(a.x).toBeGreaterThan(b.x);
    expect(a.y).toBeGreaterThan(b.y);
    expect(Math.hypot(a.x - b.x, a.y - b.y)).toBeLessThan(1e6);
  });

  it("hold a pinned node in place while it still pushes the others", () => {
    const layout = new ForceLayout(seededRandom(4));
    layout.seed([entity("held"), memory("free")], []);
    const free = layout.nodes[1];
    const start = [free.x, free.y];
    layout.beginDrag("entity:held");
    layout.moveGrabbed("entity:held", 0, 0);
    layout.tick();
    expect(positions(layout)[0]).toEqual([0, 0]);
    expect([layout.nodes[0].vx, layout.nodes[0].vy]).toEqual([0, 0]);
    expect(Math.hypot(free.x, free.y)).toBeGreaterThan(Math.hypot(start[0], start[1]));
  });

  it("leave the nodes alone for an unknown id, yet reheat", () => {
    const layout = new ForceLayout(seededRandom(5));
    layout.seed([memory("a")], []);
    layout.temperature = MIN_TEMPERATURE;
    const before = positions(layout);
    layout.beginDrag("memory:nope");
    layout.moveGrabbed("memory:nope", 5, 5);
    expect(layout.temperature).toBe(0.35);
    layout.endDrag("memory:nope");
    expect(layout.temperature).toBe(0.4);
    expect(positions(layout)).toEqual(before);
    expect(layout.nodes[0].pinned).toBe(false);
  });
});

describe("ForceLayout hit test", () => {
  function twoNodes() {
    const layout = new ForceLayout(seededRandom(6));
    layout.seed([memory("first"), memory("second")], []);
    layout.moveGrabbed("memory:first", -10, 0);
    layout.moveGrabbed("memory:second", 10, 0);
    return layout;
  }

  it("takes the earlier node on equal distances and the nearer one otherwise", () => {
    const layout = twoNodes();
    expect(layout.nodeAt(0, 0)?.id).toBe("memory:first");
    expect(layout.nodeAt(0.5, 0)?.id).toBe("memory:second");
  });

  it("reaches 6 world units beyond the radius and no further", () => {
    const layout = twoNodes();
    // A memory without edges has radius 15: 21 units from its centre is the edge of a hit.
    expect(layout.nodeAt(10 + 21, 0)?.id).toBe("memory:second");
    expect(layout.nodeAt(10 + 21.01, 0)).toBeUndefined();
  });
});
