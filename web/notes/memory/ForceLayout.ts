// The memory graph's force simulation: pairwise repulsion, edge springs and a pull toward the
// origin, stepped once per frame with a cooling temperature until the layout settles.
import type { MemoryGraphEdge, MemoryGraphNode, MemoryNodeKind } from "./memory-types";

export const REPULSION_STRENGTH = 5200;
export const SPRING_LENGTH = 92;
export const SPRING_STRENGTH = 0.045;
export const CENTER_GRAVITY = 0.018;
export const VELOCITY_DAMPING = 0.86;
export const COOLING_FACTOR = 0.985;
export const MIN_TEMPERATURE = 0.02;
export const SETTLE_SPEED = 0.35;

/** A temperature this close to the floor counts as cold for the settle test. */
const COLD_MARGIN = 0.0001;
/** The golden angle, about 137.5°. */
const GOLDEN_ANGLE = Math.PI * (3 - Math.sqrt(5));
const SPIRAL_STEP = 26;
/** Squared distances below this count as coincident nodes. */
const COINCIDENT = 0.01;
const JITTER = 0.05;
const DRAG_HEAT = 0.35;
const RELEASE_HEAT = 0.4;
/** How far outside its circle, in world units, a node still takes a hit. */
const HIT_SLOP = 6;

export interface LayoutNode {
  id: string;
  refId: string;
  kind: MemoryNodeKind;
  entityKind: string | null;
  memoryKind: string | null;
  label: string;
  summary: string | null;
  confidence: number | null;
  isProtected: boolean;
  x: number;
  y: number;
  vx: number;
  vy: number;
  degree: number;
  pinned: boolean;
}

export interface LayoutEdge {
  id: string;
  source: string;
  target: string;
  kind: string;
  label: string | null;
  confidence: number | null;
}

/** Evenly distributed numbers in [0, 1). */
export type RandomSource = () => number;

export class ForceLayout {
  nodes: LayoutNode[] = [];
  edges: LayoutEdge[] = [];
  byId = new Map<string, LayoutNode>();
  temperature = 1;

  constructor(private readonly random: RandomSource = Math.random) {}

  /** Node radius in world units: 26 for an entity, 15 for a memory, grown by its degree. */
  static radius(node: Pick<LayoutNode, "kind" | "degree">): number {
    return (node.kind === "entity" ? 26 : 15) + Math.min(node.degree * 1.4, 16);
  }

  seed(nodeRecords: readonly MemoryGraphNode[], edgeRecords: readonly MemoryGraphEdge[]): void {
    const degree = new Map<string, number>();
    for (const edge of edgeRecords) {
      degree.set(edge.source, (degree.get(edge.source) ?? 0) + 1);
      degree.set(edge.target, (degree.get(edge.target) ?? 0) + 1);
    }
    this.nodes = nodeRecords.map((record, index) => {
      const distance = SPIRAL_STEP * Math.sqrt(index + 1);
      const angle = index * GOLDEN_ANGLE;
      return {
        id: record.id,
        refId: record.ref_id,
        kind: record.kind,
        entityKind: record.entity_kind ?? null,
        memoryKind: record.memory_kind ?? null,
        label: record.label,
        summary: record.summary ?? null,
        confidence: record.confidence ?? null,
        isProtected: record.protected === true,
        x: distance * Math.cos(angle),
        y: distance * Math.sin(angle),
        vx: 0,
        vy: 0,
        degree: degree.get(record.id) ?? 0,
        pinned: false,
      };
    });
    this.byId = new Map(this.nodes.map((node) => [node.id, node]));
    this.edges = edgeRecords
      .filter((edge) => this.byId.has(edge.source) && this.byId.has(edge.target))
      .map((edge) => ({
        id: edge.id,
        source: edge.source,
        target: edge.target,
        kind: edge.kind,
        label: edge.label ?? null,
        confidence: edge.confidence ?? null,
      }));
    this.temperature = 1;
  }

  node(id: string): LayoutNode | undefined {
    return this.byId.get(id);
  }

  reheat(minimum: number): void {
    this.temperature = Math.max(this.temperature, minimum);
  }

  beginDrag(id: string): void {
    const node = this.byId.get(id);
    if (node) node.pinned = true;
    this.reheat(DRAG_HEAT);
  }

  moveGrabbed(id: string, x: number, y: number): void {
    const node = this.byId.get(id);
    if (!node) return;
    node.x = x;
    node.y = y;
    node.vx = 0;
    node.vy = 0;
  }

  endDrag(id: string): void {
    const node = this.byId.get(id);
    if (node) node.pinned = false;
    this.reheat(RELEASE_HEAT);
  }

  /** The nearest node whose circle, widened by the hit slop, holds the world point; on equal
   *  distances the earlier node. */
  nodeAt(x: number, y: number): LayoutNode | undefined {
    let hit: LayoutNode | undefined;
    let nearest = Infinity;
    for (const node of this.nodes) {
      const distance = Math.hypot(node.x - x, node.y - y);
      if (distance <= ForceLayout.radius(node) + HIT_SLOP && distance < nearest) {
        hit = node;
        nearest = distance;
      }
    }
    return hit;
  }

  /** Advances one step; answers whether the layout is still moving. */
  tick(): boolean {
    const nodes = this.nodes;
    if (nodes.length === 0) return false;
    this.repel();
    this.pullSprings();
    let fastest = 0;
    for (const node of nodes) {
      if (node.pinned) {
        node.vx = 0;
        node.vy = 0;
        continue;
      }
      node.vx = (node.vx - node.x * CENTER_GRAVITY) * VELOCITY_DAMPING;
      node.vy = (node.vy - node.y * CENTER_GRAVITY) * VELOCITY_DAMPING;
      node.x += node.vx * this.temperature;
      node.y += node.vy * this.temperature;
      fastest = Math.max(fastest, Math.hypot(node.vx, node.vy));
    }
    this.temperature = Math.max(MIN_TEMPERATURE, this.temperature * COOLING_FACTOR);
    const cold = this.temperature <= MIN_TEMPERATURE + COLD_MARGIN;
    return !(cold && fastest < SETTLE_SPEED);
  }

  private repel(): void {
    const nodes = this.nodes;
    for (let i = 0; i < nodes.length; i++) {
      const a = nodes[i];
      let { vx, vy } = a;
      for (let j = i + 1; j < nodes.length; j++) {
        const b = nodes[j];
        let dx = a.x - b.x;
        let dy = a.y - b.y;
        let squared = dx * dx + dy * dy;
        if (squared < COINCIDENT) {
          dx = this.jitter();
          dy = this.jitter();
          squared = dx * dx + dy * dy + COINCIDENT;
        }
        // The force 5200 / squared distance along the unit vector (dx, dy) / distance.
        const push = REPULSION_STRENGTH / (squared * Math.sqrt(squared));
        vx += dx * push;
        vy += dy * push;
        b.vx -= dx * push;
        b.vy -= dy * push;
      }
      a.vx = vx;
      a.vy = vy;
    }
  }

  private pullSprings(): void {
    for (const edge of this.edges) {
      const source = this.byId.get(edge.source);
      const target = this.byId.get(edge.target);
      if (!source || !target) continue;
      const dx = target.x - source.x;
      const dy = target.y - source.y;
      const length = Math.sqrt(dx * dx + dy * dy) || 0.01;
      const pull = ((length - SPRING_LENGTH) * SPRING_STRENGTH) / length;
      source.vx += dx * pull;
      source.vy += dy * pull;
      target.vx -= dx * pull;
      target.vy -= dy * pull;
    }
  }

  private jitter(): number {
    return (this.random() * 2 - 1) * JITTER;
  }
}
