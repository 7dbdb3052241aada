// The memory graph: entities and memories laid out by the force simulation on an SVG canvas,
// with panning, zooming, dragging nodes and selecting one, whose neighbours are highlighted.
import { Lock, Maximize, ZoomIn, ZoomOut } from "lucide-react";
import {
  useEffect,
  useMemo,
  useRef,
  useState,
  type PointerEvent as ReactPointerEvent,
  type ReactNode,
} from "react";
import { flushSync } from "react-dom";
import { useTranslation } from "react-i18next";
import { ForceLayout, type LayoutEdge, type LayoutNode, type RandomSource } from "./ForceLayout";
import { browserFrames, FrameLoop, type FrameClock } from "./frame-loop";
import type { MemoryGraphData, MemoryNodeKind } from "./memory-types";

export const MIN_ZOOM = 0.4;
export const MAX_ZOOM = 3;
/** Pointer travel, in pixels on either axis, up to which a press and release is a tap. */
export const TAP_SLOP = 3;
export const LABEL_MAX_CHARS = 22;
/** The canvas size before the element has been measured. */
const UNMEASURED = { width: 800, height: 600 };

/** What `onSelect` receives for the chosen node. */
export interface MemoryGraphSelection {
  refId: string;
  kind: MemoryNodeKind;
  label: string;
  summary: string | null;
  confidence: number | null;
  isProtected: boolean;
  memoryKind: string | null;
  entityKind: string | null;
}

interface Point {
  x: number;
  y: number;
}

interface Viewport {
  width: number;
  height: number;
  zoom: number;
  pan: Point;
}

type Gesture =
  | { mode: "none" }
  | {
      mode: "node" | "pan";
      nodeId: string | null;
      startX: number;
      startY: number;
      startOffset: Point;
      moved: boolean;
    };

const MEMORY_COLOUR = "var(--velka-category-blue)";
const OTHER_ENTITY_COLOUR = "var(--velka-category-gray)";
const ENTITY_COLOURS = new Map([
  ["person", "var(--velka-accent)"],
  ["place", "var(--velka-category-green)"],
  ["project", "var(--velka-category-orange)"],
  ["topic", "var(--velka-category-purple)"],
  ["organization", "var(--velka-category-teal)"],
]);
const ACCENT = "var(--velka-accent)";
const ACCENT_FOREGROUND = "var(--velka-accent-foreground)";

export const clampZoom = (zoom: number) => Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, zoom));

/** A label of more than 22 characters shows its first 21 and "…". */
export function graphLabel(label: string): string {
  const characters = Array.from(label);
  return characters.length > LABEL_MAX_CHARS
    ? `${characters.slice(0, LABEL_MAX_CHARS - 1).join("")}…`
    : label;
}

export function nodeColour(node: Pick<LayoutNode, "kind" | "entityKind">): string {
  if (node.kind !== "entity") return MEMORY_COLOUR;
  return ENTITY_COLOURS.get(node.entityKind ?? "") ?? OTHER_ENTITY_COLOUR;
}

const toScreen = (view: Viewport, x: number, y: number): Point => ({
  x: view.width / 2 + view.pan.x + x * view.zoom,
  y: view.height / 2 + view.pan.y + y * view.zoom,
});

const toWorld = (view: Viewport, point: Point): Point => ({
  x: (point.x - view.width / 2 - view.pan.x) / view.zoom,
  y: (point.y - view.height / 2 - view.pan.y) / view.zoom,
});

/** The element's size, or null while it has none (not laid out yet). */
function measure(element: Element | null) {
  const box = element?.getBoundingClientRect();
  return box && box.width > 0 && box.height > 0 ? { width: box.width, height: box.height } : null;
}

function pointerIn(event: ReactPointerEvent<SVGSVGElement>): Point {
  const box = event.currentTarget.getBoundingClientRect();
  return { x: event.clientX - box.left, y: event.clientY - box.top };
}

/** The selected node and every node joined to it by an edge of the graph. */
function neighboursOf(graph: MemoryGraphData, selectedId: string | null): Set<string> | null {
  if (selectedId === null) return null;
  const ids = new Set(graph.nodes.map((node) => node.id));
  const neighbours = new Set([selectedId]);
  for (const edge of graph.edges) {
    if (!ids.has(edge.source) || !ids.has(edge.target)) continue;
    if (edge.source === selectedId) neighbours.add(edge.target);
    if (edge.target === selectedId) neighbours.add(edge.source);
  }
  return neighbours;
}

const selectionOf = (node: LayoutNode): MemoryGraphSelection => ({
  refId: node.refId,
  kind: node.kind,
  label: node.label,
  summary: node.summary,
  confidence: node.confidence,
  isProtected: node.isProtected,
  memoryKind: node.memoryKind,
  entityKind: node.entityKind,
});

function drawEdge(
  edge: LayoutEdge,
  layout: ForceLayout,
  view: Viewport,
  selectedId: string | null,
): ReactNode {
  const source = layout.node(edge.source);
  const target = layout.node(edge.target);
  if (!source || !target) return null;
  const from = toScreen(view, source.x, source.y);
  const to = toScreen(view, target.x, target.y);
  const relation = edge.kind === "relation";
  const touching =
    selectedId !== null && (edge.source === selectedId || edge.target === selectedId);
  const width = touching ? 2 : relation ? 1.6 : 1.25;
  const opacity = touching ? 0.95 : selectedId !== null ? 0.14 : relation ? 0.85 : 0.6;
  const colour = touching
    ? ACCENT
    : relation
      ? "var(--velka-foreground-muted)"
      : "var(--velka-foreground-subtle)";
  return (
    <g key={edge.id} data-edge-id={edge.id}>
      <line
        x1={from.x}
        y1={from.y}
        x2={to.x}
        y2={to.y}
        style={{ stroke: colour }}
        strokeWidth={width}
        strokeOpacity={opacity}
        strokeDasharray={relation ? "4 3" : undefined}
      />
      {touching && edge.label ? (
        <text
          x={(from.x + to.x) / 2}
          y={(from.y + to.y) / 2 - 3}
          textAnchor="middle"
          fontSize={9}
          style={{ fill: "var(--foreground-tertiary)" }}
        >
          {edge.label.replaceAll("_", " ")}
        </text>
      ) : null}
    </g>
  );
}

function drawNode(
  node: LayoutNode,
  view: Viewport,
  selectedId: string | null,
  neighbours: Set<string> | null,
): ReactNode {
  const centre = toScreen(view, node.x, node.y);
  const radius = ForceLayout.radius(node) * view.zoom;
  const colour = nodeColour(node);
  const entity = node.kind === "entity";
  const selected = node.id === selectedId;
  const inNeighbourhood = neighbours?.has(node.id) ?? false;
  const showLabel = entity || node.degree >= 2 || inNeighbourhood;
  return (
    <g
      key={node.id}
      data-node-id={node.id}
      opacity={neighbours && !inNeighbourhood ? 0.25 : 1}
      style={{ cursor: "pointer" }}
    >
      <circle
        cx={centre.x}
        cy={centre.y}
        r={radius}
        style={{ fill: colour, stroke: colour }}
        fillOpacity={entity ? 0.92 : 0.18}
        strokeWidth={selected ? 3 : entity ? 0 : 2}
      />
      {node.isProtected ? (
        <text
          x={centre.x}
          y={centre.y + 4}
          textAnchor="middle"
          dominantBaseline="middle"
          fontSize={11}
          style={{ fill: entity ? ACCENT_FOREGROUND : colour }}
        >
          🔒
        </text>
      ) : null}
      {showLabel ? (
        <text
          x={centre.x}
          y={centre.y + radius + 12}
          textAnchor="middle"
          dominantBaseline="middle"
          fontSize={11}
          fontWeight={selected ? 600 : 400}
          style={{ fill: "var(--foreground)" }}
        >
          {graphLabel(node.label)}
        </text>
      ) : null}
    </g>
  );
}

export interface MemoryGraphProps {
  graph: MemoryGraphData;
  onSelect: (selection: MemoryGraphSelection) => void;
  /** The simulation's random source (separating coincident nodes). */
  random?: RandomSource;
  frames?: FrameClock;
}

export function MemoryGraph({
  graph,
  onSelect,
  random = Math.random,
  frames = browserFrames,
}: MemoryGraphProps) {
  const { t } = useTranslation();
  const [layout] = useState(() => new ForceLayout(random));
  const [seeded, setSeeded] = useState<MemoryGraphData | null>(null);
  const [zoom, setZoom] = useState(1);
  const [pan, setPan] = useState<Point>({ x: 0, y: 0 });
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [size, setSize] = useState(UNMEASURED);
  const [running, setRunning] = useState(false);
  const [, setFrameCount] = useState(0);
  const svgRef = useRef<SVGSVGElement>(null);
  const gesture = useRef<Gesture>({ mode: "none" });
  const loopRef = useRef<FrameLoop | null>(null);

  // A new graph record is laid out afresh: spiral, no selection; zoom and pan stay.
  if (seeded !== graph) {
    layout.seed(graph.nodes, graph.edges);
    setSeeded(graph);
    setSelectedId(null);
    setRunning(true);
  }

  const view: Viewport = { ...size, zoom, pan };
  const neighbours = useMemo(() => neighboursOf(graph, selectedId), [graph, selectedId]);

  useEffect(() => {
    const keepMeasured = () => {
      const measured = measure(svgRef.current);
      if (measured) {
        setSize((current) =>
          current.width === measured.width && current.height === measured.height
            ? current
            : measured,
        );
      }
    };
    const loop = new FrameLoop(
      frames,
      () => layout.tick() || gesture.current.mode === "node",
      () =>
        flushSync(() => {
          keepMeasured();
          setFrameCount((count) => count + 1);
          setRunning(loop.running);
        }),
    );
    loopRef.current = loop;
    const observer =
      typeof ResizeObserver === "undefined" ? null : new ResizeObserver(keepMeasured);
    if (svgRef.current) observer?.observe(svgRef.current);
    return () => {
      loop.cancel();
      observer?.disconnect();
      loopRef.current = null;
    };
  }, [frames, layout]);

  useEffect(() => {
    loopRef.current?.cancel();
    loopRef.current?.start();
  }, [graph]);

  useEffect(() => {
    const svg = svgRef.current;
    if (!svg) return;
    const onWheel = (event: WheelEvent) => {
      event.preventDefault();
      setZoom((current) => clampZoom(current * (event.deltaY < 0 ? 1.1 : 0.9)));
    };
    svg.addEventListener("wheel", onWheel, { passive: false });
    return () => svg.removeEventListener("wheel", onWheel);
  }, []);

  const startLoop = () => {
    loopRef.current?.start();
    setRunning(true);
  };

  const onPointerDown = (event: ReactPointerEvent<SVGSVGElement>) => {
    event.currentTarget.setPointerCapture?.(event.pointerId);
    const point = pointerIn(event);
    const world = toWorld(view, point);
    const hit = layout.nodeAt(world.x, world.y);
    gesture.current = {
      mode: hit ? "node" : "pan",
      nodeId: hit?.id ?? null,
      startX: point.x,
      startY: point.y,
      startOffset: pan,
      moved: false,
    };
    if (hit) {
      layout.beginDrag(hit.id);
      startLoop();
    }
  };

  const onPointerMove = (event: ReactPointerEvent<SVGSVGElement>) => {
    const current = gesture.current;
    if (current.mode === "none") return;
    const point = pointerIn(event);
    const dx = point.x - current.startX;
    const dy = point.y - current.startY;
    if (Math.abs(dx) > TAP_SLOP || Math.abs(dy) > TAP_SLOP) current.moved = true;
    if (current.mode === "pan") {
      setPan({ x: current.startOffset.x + dx, y: current.startOffset.y + dy });
    } else if (current.nodeId !== null) {
      const world = toWorld(view, point);
      layout.moveGrabbed(current.nodeId, world.x, world.y);
    }
  };

  const onPointerEnd = (event: ReactPointerEvent<SVGSVGElement>) => {
    const ended = gesture.current;
    if (ended.mode === "none") return;
    gesture.current = { mode: "none" };
    if (ended.mode === "node" && ended.nodeId !== null) layout.endDrag(ended.nodeId);
    if (event.currentTarget.hasPointerCapture?.(event.pointerId)) {
      event.currentTarget.releasePointerCapture(event.pointerId);
    }
    if (!ended.moved) {
      const node = ended.nodeId === null ? undefined : layout.node(ended.nodeId);
      setSelectedId(node?.id ?? null);
      if (node) onSelect(selectionOf(node));
    }
    startLoop();
  };

  const zoomBy = (factor: number) => setZoom((current) => clampZoom(current * factor));
  const resetView = () => {
    setZoom(1);
    setPan({ x: 0, y: 0 });
    setSelectedId(null);
  };

  return (
    <div className="relative h-full w-full overflow-hidden">
      <svg
        ref={svgRef}
        data-testid="memory-graph"
        data-zoom={zoom}
        data-settled={!running}
        className="block h-full w-full cursor-grab touch-none select-none active:cursor-grabbing"
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerEnd}
        onPointerCancel={onPointerEnd}
      >
        <g>{layout.edges.map((edge) => drawEdge(edge, layout, view, selectedId))}</g>
        <g>{layout.nodes.map((node) => drawNode(node, view, selectedId, neighbours))}</g>
      </svg>
      <GraphLegend />
      <div className="absolute right-3 bottom-3 flex flex-col gap-1.5">
        <GraphButton label={t("Zoom in")} onClick={() => zoomBy(1.2)}>
          <ZoomIn size={16} aria-hidden="true" />
        </GraphButton>
        <GraphButton label={t("Zoom out")} onClick={() => zoomBy(0.83)}>
          <ZoomOut size={16} aria-hidden="true" />
        </GraphButton>
        <GraphButton label={t("Reset view")} onClick={resetView}>
          <Maximize size={16} aria-hidden="true" />
        </GraphButton>
      </div>
    </div>
  );
}

function GraphButton({
  label,
  onClick,
  children,
}: {
  label: string;
  onClick: () => void;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      title={label}
      aria-label={label}
      onClick={onClick}
      className="flex h-8 w-8 items-center justify-center rounded-lg border border-border bg-card text-foreground-secondary shadow-sm hover:text-foreground"
    >
      {children}
    </button>
  );
}

function GraphLegend() {
  const { t } = useTranslation();
  return (
    <div className="pointer-events-none absolute top-3 left-3 flex flex-wrap items-center gap-3 rounded-lg bg-card/85 px-2.5 py-1.5 text-xs text-foreground-secondary shadow-sm">
      <span className="flex items-center gap-1.5">
        <span
          className="h-2.5 w-2.5 rounded-full"
          style={{ background: ENTITY_COLOURS.get("person") }}
        />
        {t("Entity")}
      </span>
      <span className="flex items-center gap-1.5">
        <span
          className="h-2.5 w-2.5 rounded-full border-2"
          style={{ borderColor: MEMORY_COLOUR }}
        />
        {t("Memory")}
      </span>
      <span className="flex items-center gap-1.5">
        <Lock size={11} aria-hidden="true" />
        {t("Protected")}
      </span>
    </div>
  );
}
