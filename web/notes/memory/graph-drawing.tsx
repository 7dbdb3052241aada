// How the memory graph is drawn: where nodes and edges stand on the canvas, their colours and
// labels. React draws the elements whenever the graph, the selection or the view changes; each
// animation frame only moves the drawn elements to the layout's new positions.
import { Lock } from "lucide-react";
import type { ReactNode } from "react";
import { ForceLayout, type LayoutEdge, type LayoutNode } from "./ForceLayout";

export const LABEL_MAX_CHARS = 22;

export interface Point {
  x: number;
  y: number;
}

/** The canvas size with the zoom and pan that place world positions on it. */
export interface Viewport {
  width: number;
  height: number;
  zoom: number;
  pan: Point;
}

export const MEMORY_COLOUR = "var(--velka-category-blue)";
const OTHER_ENTITY_COLOUR = "var(--velka-category-gray)";
export const ENTITY_COLOURS = new Map([
  ["person", "var(--velka-accent)"],
  ["place", "var(--velka-category-green)"],
  ["project", "var(--velka-category-orange)"],
  ["topic", "var(--velka-category-purple)"],
  ["organization", "var(--velka-category-teal)"],
]);
const ACCENT = "var(--velka-accent)";
const ACCENT_FOREGROUND = "var(--velka-accent-foreground)";
/** Where a label sits: below the circle's lowest point, and above an edge's midpoint. */
const NODE_LABEL_GAP = 12;
const EDGE_LABEL_RISE = 3;
/** The lock of a protected node, centred on the node. */
const LOCK_SIZE = 11;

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

export const toScreen = (view: Viewport, x: number, y: number): Point => ({
  x: view.width / 2 + view.pan.x + x * view.zoom,
  y: view.height / 2 + view.pan.y + y * view.zoom,
});

export const toWorld = (view: Viewport, point: Point): Point => ({
  x: (point.x - view.width / 2 - view.pan.x) / view.zoom,
  y: (point.y - view.height / 2 - view.pan.y) / view.zoom,
});

/** A node's group stands at its centre; its circle and texts are drawn around the origin. */
const nodeTransform = (node: LayoutNode, view: Viewport) => {
  const centre = toScreen(view, node.x, node.y);
  return `translate(${centre.x} ${centre.y})`;
};

/** Edges that look alike are drawn as one path: a relation is dashed, an edge touching the
 *  selected node stands out, the others fade while a node is selected. */
interface EdgeStyle {
  key: string;
  relation: boolean;
  touching: boolean;
}

const EDGE_STYLES: EdgeStyle[] = [false, true].flatMap((touching) =>
  [true, false].map((relation) => ({
    key: `${touching ? "touching" : "rest"}-${relation ? "relation" : "link"}`,
    relation,
    touching,
  })),
);

const touches = (edge: LayoutEdge, selectedId: string | null) =>
  selectedId !== null && (edge.source === selectedId || edge.target === selectedId);

/** The edges of each style, in list order; the ones touching the selection last, on top. */
function edgesByStyle(layout: ForceLayout, selectedId: string | null) {
  return EDGE_STYLES.map((style) => ({
    style,
    edges: layout.edges.filter(
      (edge) =>
        (edge.kind === "relation") === style.relation &&
        touches(edge, selectedId) === style.touching,
    ),
  }));
}

const rounded = (value: number) => Math.round(value * 10) / 10;

/** Straight lines between the edges' nodes, as one path. */
function edgesPath(edges: LayoutEdge[], layout: ForceLayout, view: Viewport): string {
  let path = "";
  for (const edge of edges) {
    const source = layout.node(edge.source);
    const target = layout.node(edge.target);
    if (!source || !target) continue;
    const from = toScreen(view, source.x, source.y);
    const to = toScreen(view, target.x, target.y);
    path += `M${rounded(from.x)} ${rounded(from.y)}L${rounded(to.x)} ${rounded(to.y)}`;
  }
  return path;
}

/** Where an edge's label stands: 3 px above the middle of its line. */
function edgeLabelPoint(edge: LayoutEdge, layout: ForceLayout, view: Viewport): Point | null {
  const source = layout.node(edge.source);
  const target = layout.node(edge.target);
  if (!source || !target) return null;
  const from = toScreen(view, source.x, source.y);
  const to = toScreen(view, target.x, target.y);
  return { x: (from.x + to.x) / 2, y: (from.y + to.y) / 2 - EDGE_LABEL_RISE };
}

function edgeColour({ touching, relation }: EdgeStyle): string {
  if (touching) return ACCENT;
  return relation ? "var(--velka-foreground-muted)" : "var(--velka-foreground-subtle)";
}

function edgeOpacity({ touching, relation }: EdgeStyle, selectedId: string | null): number {
  if (touching) return 0.95;
  if (selectedId !== null) return 0.14;
  return relation ? 0.85 : 0.6;
}

export function drawEdges(
  layout: ForceLayout,
  view: Viewport,
  selectedId: string | null,
): ReactNode {
  const labelled = layout.edges.filter((edge) => edge.label && touches(edge, selectedId));
  return (
    <>
      {edgesByStyle(layout, selectedId).map(({ style, edges }) => (
        <path
          key={style.key}
          data-edge-style={style.key}
          data-edge-count={edges.length}
          d={edgesPath(edges, layout, view)}
          fill="none"
          style={{ stroke: edgeColour(style) }}
          strokeWidth={style.touching ? 2 : style.relation ? 1.6 : 1.25}
          strokeOpacity={edgeOpacity(style, selectedId)}
          strokeDasharray={style.relation ? "4 3" : undefined}
        />
      ))}
      {labelled.map((edge) => {
        const point = edgeLabelPoint(edge, layout, view);
        return point ? (
          <text
            key={edge.id}
            data-edge-label={edge.id}
            x={point.x}
            y={point.y}
            textAnchor="middle"
            fontSize={9}
            style={{ fill: "var(--foreground-tertiary)" }}
          >
            {edge.label!.replaceAll("_", " ")}
          </text>
        ) : null;
      })}
    </>
  );
}

export function drawNode(
  node: LayoutNode,
  view: Viewport,
  selectedId: string | null,
  neighbours: Set<string> | null,
): ReactNode {
  const r = ForceLayout.radius(node) * view.zoom;
  const colour = nodeColour(node);
  const entity = node.kind === "entity";
  const selected = node.id === selectedId;
  const inNeighbourhood = neighbours?.has(node.id) ?? false;
  const showLabel = entity || node.degree >= 2 || inNeighbourhood;
  return (
    <g
      key={node.id}
      data-node-id={node.id}
      transform={nodeTransform(node, view)}
      opacity={neighbours && !inNeighbourhood ? 0.25 : undefined}
      style={{ cursor: "pointer" }}
    >
      <circle
        r={r}
        style={{ fill: colour, stroke: colour }}
        fillOpacity={entity ? 0.92 : 0.18}
        strokeWidth={selected ? 3 : entity ? 0 : 2}
      />
      {node.isProtected ? (
        <Lock
          x={-LOCK_SIZE / 2}
          y={-LOCK_SIZE / 2}
          size={LOCK_SIZE}
          style={{ color: entity ? ACCENT_FOREGROUND : colour }}
          aria-hidden="true"
        />
      ) : null}
      {showLabel ? (
        <text
          y={r + NODE_LABEL_GAP}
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

/** The drawn elements that each frame moves, gathered after React has drawn them. */
export interface DrawnElements {
  nodes: Array<{ node: LayoutNode; group: Element }>;
  edgePaths: Array<{ path: Element; edges: LayoutEdge[] }>;
  edgeLabels: Array<{ text: Element; edge: LayoutEdge }>;
}

export function collectDrawing(
  canvas: SVGSVGElement,
  layout: ForceLayout,
  selectedId: string | null,
): DrawnElements {
  const drawn: DrawnElements = { nodes: [], edgePaths: [], edgeLabels: [] };
  for (const group of canvas.querySelectorAll<SVGGElement>("g[data-node-id]")) {
    const node = layout.node(group.dataset.nodeId ?? "");
    if (node) drawn.nodes.push({ node, group });
  }
  for (const { style, edges } of edgesByStyle(layout, selectedId)) {
    const path = canvas.querySelector(`path[data-edge-style="${style.key}"]`);
    if (path) drawn.edgePaths.push({ path, edges });
  }
  const edges = new Map(layout.edges.map((edge) => [edge.id, edge]));
  for (const text of canvas.querySelectorAll<SVGTextElement>("text[data-edge-label]")) {
    const edge = edges.get(text.dataset.edgeLabel ?? "");
    if (edge) drawn.edgeLabels.push({ text, edge });
  }
  return drawn;
}

/** Moves the drawn nodes and edges to the layout's current positions. */
export function placeDrawing(drawn: DrawnElements, layout: ForceLayout, view: Viewport): void {
  for (const { node, group } of drawn.nodes) {
    group.setAttribute("transform", nodeTransform(node, view));
  }
  for (const { path, edges } of drawn.edgePaths) {
    path.setAttribute("d", edgesPath(edges, layout, view));
  }
  for (const { text, edge } of drawn.edgeLabels) {
    const point = edgeLabelPoint(edge, layout, view);
    if (!point) continue;
    text.setAttribute("x", String(point.x));
    text.setAttribute("y", String(point.y));
  }
}
