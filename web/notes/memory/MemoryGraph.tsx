// The memory graph: entities and memories laid out by the force simulation on an SVG canvas,
// with panning, zooming, dragging nodes and selecting one, whose neighbours are highlighted.
import { Lock, Maximize, ZoomIn, ZoomOut } from "lucide-react";
import {
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type PointerEvent as ReactPointerEvent,
  type ReactNode,
} from "react";
import { useTranslation } from "react-i18next";
import { ForceLayout, type LayoutNode, type RandomSource } from "./ForceLayout";
import { browserFrames, FrameLoop, type FrameClock } from "./frame-loop";
import {
  collectDrawing,
  drawEdges,
  drawNode,
  ENTITY_COLOURS,
  MEMORY_COLOUR,
  placeDrawing,
  toWorld,
  type DrawnElements,
  type Point,
  type Viewport,
} from "./graph-drawing";
import type { MemoryGraphData, MemoryNodeKind } from "./memory-types";

export const MIN_ZOOM = 0.4;
export const MAX_ZOOM = 3;
/** Pointer travel, in pixels on either axis, up to which a press and release is a tap. */
export const TAP_SLOP = 3;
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

export const clampZoom = (zoom: number) => Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, zoom));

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
  const viewRef = useRef(view);
  const drawnRef = useRef<DrawnElements | null>(null);

  // After every drawing by React: the elements each frame moves, and the view they stand in.
  useLayoutEffect(() => {
    viewRef.current = view;
    drawnRef.current = svgRef.current && collectDrawing(svgRef.current, layout, selectedId);
  });

  useEffect(() => {
    /** The canvas's size, read before a frame writes to it; a new size draws anew. */
    const keepMeasured = () => {
      const measured = measure(svgRef.current);
      if (measured) {
        setSize((current) =>
          current.width === measured.width && current.height === measured.height
            ? current
            : measured,
        );
      }
      return measured;
    };
    const loop = new FrameLoop(
      frames,
      () => layout.tick() || gesture.current.mode === "node",
      () => {
        const measured = keepMeasured();
        if (drawnRef.current)
          placeDrawing(drawnRef.current, layout, { ...viewRef.current, ...measured });
        if (!loop.running) setRunning(false);
      },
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
        <g>{drawEdges(layout, view, selectedId)}</g>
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
