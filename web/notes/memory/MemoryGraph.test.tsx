import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { i18nInit } from "../../platform/i18n";
import type { FrameClock } from "./frame-loop";
import { graphLabel } from "./graph-drawing";
import { MemoryGraph } from "./MemoryGraph";
import type { MemoryGraphData, MemoryGraphEdge, MemoryGraphNode } from "./memory-types";

beforeAll(() => {
  i18nInit();
});

/** jsdom has no pointer events: mouse events that carry a pointer id stand in. */
class TestPointerEvent extends MouseEvent {
  readonly pointerId: number;
  constructor(type: string, init: PointerEventInit = {}) {
    super(type, init);
    this.pointerId = init.pointerId ?? 1;
  }
}

beforeEach(() => {
  vi.stubGlobal("PointerEvent", TestPointerEvent);
});

/** Animation frames that run only when the test steps them. */
function manualFrames() {
  const pending = new Map<number, () => void>();
  let next = 1;
  const clock: FrameClock = {
    request: (callback) => {
      pending.set(next, callback);
      return next++;
    },
    cancel: (handle) => pending.delete(handle),
  };
  return {
    clock,
    get pending() {
      return pending.size;
    },
    step(count = 1) {
      for (let i = 0; i < count; i++) {
        const callbacks = [...pending.values()];
        pending.clear();
        act(() => callbacks.forEach((callback) => callback()));
      }
    },
  };
}

const node = (
  kind: "entity" | "memory",
  id: string,
  extra: Partial<MemoryGraphNode> = {},
): MemoryGraphNode => ({ id: `${kind}:${id}`, ref_id: id, kind, label: `Label ${id}`, ...extra });

const edge = (source: string, target: string, extra: Partial<MemoryGraphEdge> = {}) => ({
  id: `${source}>${target}`,
  source,
  target,
  kind: "mentions",
  ...extra,
});

const TWO_NODES: MemoryGraphData = {
  nodes: [node("entity", "e1", { entity_kind: "person" }), node("memory", "m1")],
  edges: [edge("memory:m1", "entity:e1")],
};

function renderGraph(graph: MemoryGraphData = TWO_NODES) {
  const frames = manualFrames();
  const onSelect = vi.fn();
  const rendered = render(
    <MemoryGraph graph={graph} onSelect={onSelect} random={() => 0.5} frames={frames.clock} />,
  );
  const rerender = (next: MemoryGraphData) =>
    rendered.rerender(
      <MemoryGraph graph={next} onSelect={onSelect} random={() => 0.5} frames={frames.clock} />,
    );
  return { ...rendered, frames, onSelect, rerender, svg: screen.getByTestId("memory-graph") };
}

const circle = (id: string) =>
  document.querySelector(`[data-node-id="${id}"] circle`) as SVGCircleElement;
/** A node's centre: its group's translation. */
const centre = (id: string) =>
  document
    .querySelector(`[data-node-id="${id}"]`)!
    .getAttribute("transform")!
    .match(/^translate\((\S+) (\S+)\)$/)!
    .slice(1)
    .map(Number);
const nodeOpacity = (id: string) =>
  document.querySelector(`[data-node-id="${id}"]`)!.getAttribute("opacity");
/** Per edge style: how many lines its path draws, and its opacity. */
const edgeStyles = () =>
  Object.fromEntries(
    [...document.querySelectorAll("path[data-edge-style]")].map((path) => [
      path.getAttribute("data-edge-style"),
      [(path.getAttribute("d")!.match(/M/g) ?? []).length, path.getAttribute("stroke-opacity")],
    ]),
  );
const labels = () =>
  [...document.querySelectorAll("[data-node-id] text")].map((t) => t.textContent);

/** A press at `from` and a release after moving by (dx, dy), in canvas pixels. */
function gesture(svg: HTMLElement, [x, y]: number[], dx: number, dy = 0) {
  fireEvent.pointerDown(svg, { pointerId: 1, clientX: x, clientY: y });
  fireEvent.pointerMove(svg, { pointerId: 1, clientX: x + dx, clientY: y + dy });
  fireEvent.pointerUp(svg, { pointerId: 1, clientX: x + dx, clientY: y + dy });
}

describe("MemoryGraph", () => {
  it("seeds on the spiral around the centre of an unmeasured 800 x 600 canvas", () => {
    renderGraph();
    expect(centre("entity:e1")).toEqual([426, 300]);
  });

  it.each([
    [3, true],
    [4, false],
  ])("a gesture on a node moved by %s px selects it: %s", (distance, selects) => {
    const { svg, onSelect, frames } = renderGraph();
    gesture(svg, centre("entity:e1"), distance, -distance);
    frames.step();
    expect(onSelect).toHaveBeenCalledTimes(selects ? 1 : 0);
    if (selects) {
      expect(onSelect).toHaveBeenCalledWith({
        refId: "e1",
        kind: "entity",
        label: "Label e1",
        summary: null,
        confidence: null,
        isProtected: false,
        memoryKind: null,
        entityKind: "person",
      });
    }
    expect(circle("entity:e1").getAttribute("stroke-width")).toBe(selects ? "3" : "0");
  });

  it("drags a node with the pointer and pans on empty space; a tap there clears the selection", () => {
    const { svg, frames } = renderGraph();
    gesture(svg, centre("entity:e1"), 0);
    frames.step();
    expect(circle("entity:e1").getAttribute("stroke-width")).toBe("3");

    fireEvent.pointerDown(svg, { pointerId: 1, clientX: 426, clientY: 300 });
    fireEvent.pointerMove(svg, { pointerId: 1, clientX: 526, clientY: 350 });
    frames.step();
    expect(centre("entity:e1")).toEqual([526, 350]);
    fireEvent.pointerUp(svg, { pointerId: 1, clientX: 526, clientY: 350 });

    const before = centre("memory:m1");
    gesture(svg, [20, 20], 40, 10);
    expect(centre("memory:m1")).toEqual([before[0] + 40, before[1] + 10]);
    expect(circle("entity:e1").getAttribute("stroke-width")).toBe("3");
    gesture(svg, [20, 20], 2);
    expect(circle("entity:e1").getAttribute("stroke-width")).toBe("0");
  });

  it("keeps the zoom within 0.4 and 3 by wheel and buttons, and resets the view", () => {
    const { svg } = renderGraph();
    for (let i = 0; i < 15; i++) fireEvent.wheel(svg, { deltaY: -100 });
    expect(svg.dataset.zoom).toBe("3");
    fireEvent.click(screen.getByRole("button", { name: "Zoom in" }));
    expect(svg.dataset.zoom).toBe("3");
    fireEvent.wheel(svg, { deltaY: 100 });
    expect(Number(svg.dataset.zoom)).toBeCloseTo(2.7);
    for (let i = 0; i < 12; i++) fireEvent.click(screen.getByRole("button", { name: "Zoom out" }));
    expect(svg.dataset.zoom).toBe("0.4");
    fireEvent.wheel(svg, { deltaY: 100 });
    expect(svg.dataset.zoom).toBe("0.4");
    gesture(svg, [10, 10], 30);
    fireEvent.click(screen.getByRole("button", { name: "Reset view" }));
    expect(svg.dataset.zoom).toBe("1");
    expect(centre("entity:e1")).toEqual([426, 300]);
  });

  it("draws a protected node's lock with the icon set, centred on the node, not as a text glyph", () => {
    renderGraph({
      nodes: [node("entity", "kept", { protected: true }), node("memory", "open")],
      edges: [edge("memory:open", "entity:kept")],
    });
    const lock = document.querySelector('[data-node-id="entity:kept"] svg.lucide-lock')!;
    expect(lock).not.toBeNull();
    expect([lock.getAttribute("x"), lock.getAttribute("y"), lock.getAttribute("width")]).toEqual([
      "-5.5",
      "-5.5",
      "11",
    ]);
    expect(document.querySelector('[data-node-id="memory:open"] svg')).toBeNull();
    expect(labels()).toEqual(["Label kept"]);
  });

  it("cuts labels longer than 22 characters to 21 and an ellipsis", () => {
    expect(graphLabel("a".repeat(22))).toBe("a".repeat(22));
    expect(graphLabel("b".repeat(23))).toBe(`${"b".repeat(21)}…`);
    renderGraph({
      nodes: [node("entity", "a", { label: "x".repeat(23) })],
      edges: [],
    });
    expect(labels()).toEqual([`${"x".repeat(21)}…`]);
  });

  it("highlights the selected node's neighbours and dims the rest", () => {
    const { svg, frames } = renderGraph({
      nodes: [
        node("entity", "e1"),
        node("memory", "near"),
        node("memory", "far"),
        node("entity", "e2"),
      ],
      edges: [
        edge("memory:near", "entity:e1", { kind: "relation", label: "works_on" }),
        edge("memory:far", "entity:e2"),
        edge("memory:far", "entity:gone"),
      ],
    });
    // The dangling edge draws nothing, yet gives "far" a degree of 2 and so its label.
    expect(labels()).toEqual(["Label e1", "Label far", "Label e2"]);
    expect(edgeStyles()).toEqual({
      "rest-relation": [1, "0.85"],
      "rest-link": [1, "0.6"],
      "touching-relation": [0, "0.95"],
      "touching-link": [0, "0.95"],
    });
    gesture(svg, centre("entity:e1"), 0);
    frames.step();
    expect(labels()).toEqual(["Label e1", "Label near", "Label far", "Label e2"]);
    expect(["entity:e1", "memory:near", "memory:far", "entity:e2"].map(nodeOpacity)).toEqual([
      null,
      null,
      "0.25",
      "0.25",
    ]);
    expect(edgeStyles()).toMatchObject({
      "rest-link": [1, "0.14"],
      "touching-relation": [1, "0.95"],
    });
    expect(document.querySelector("[data-edge-label]")?.textContent).toBe("works on");
  });

  it("lays a store edit out afresh, clearing the selection but keeping zoom and pan", () => {
    const { svg, frames, rerender } = renderGraph();
    fireEvent.click(screen.getByRole("button", { name: "Zoom in" }));
    gesture(svg, [20, 20], 50, -20);
    frames.step(30);
    gesture(svg, centre("entity:e1"), 0);
    frames.step();
    expect(circle("entity:e1").getAttribute("stroke-width")).toBe("3");

    rerender({
      ...TWO_NODES,
      nodes: [{ ...TWO_NODES.nodes[0], label: "Maya" }, TWO_NODES.nodes[1]],
    });
    expect(svg.dataset.zoom).toBe("1.2");
    // The spiral's first place (26, 0), scaled by 1.2 and moved by the pan.
    expect(centre("entity:e1")).toEqual([400 + 50 + 26 * 1.2, 300 - 20]);
    expect(circle("entity:e1").getAttribute("stroke-width")).toBe("0");
    expect(labels()).toContain("Maya");
  });

  it("runs one tick a frame until the layout settles, then asks for no frame", () => {
    const { svg, frames, unmount } = renderGraph({ nodes: [node("memory", "solo")], edges: [] });
    expect(svg.dataset.settled).toBe("false");
    let steps = 0;
    while (frames.pending > 0 && steps < 5000) {
      frames.step();
      steps++;
    }
    expect(steps).toBeGreaterThanOrEqual(259);
    expect(svg.dataset.settled).toBe("true");
    gesture(svg, centre("memory:solo"), 0);
    expect(frames.pending).toBe(1);
    unmount();
    expect(frames.pending).toBe(0);
  });
});
