// A made-up memory graph for the benchmarks: every fourth node an entity, and `edgesPerNode`
// edges for each node, between nodes drawn by a seeded random source.
import type { MemoryGraphData } from "../notes/memory/memory-types";

/** A seeded source of evenly distributed numbers in [0, 1) (mulberry32). */
export function seededRandom(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export function syntheticGraph(nodeCount: number, edgesPerNode = 3, seed = 1): MemoryGraphData {
  const random = seededRandom(seed);
  const nodes = Array.from({ length: nodeCount }, (_, i) => {
    const kind = i % 4 === 0 ? ("entity" as const) : ("memory" as const);
    return {
      id: `${kind}:${i}`,
      ref_id: String(i),
      kind,
      entity_kind: kind === "entity" ? "person" : null,
      label: `${kind === "entity" ? "Entity" : "A remembered fact"} number ${i}`,
      protected: i % 37 === 0,
    };
  });
  const edges = Array.from({ length: nodeCount * edgesPerNode }, (_, i) => {
    const source = nodes[i % nodeCount];
    const target = nodes[Math.floor(random() * nodeCount)];
    return {
      id: `edge:${i}`,
      source: source.id,
      target: target.id,
      kind: i % 5 === 0 ? "relation" : "mentions",
      label: i % 5 === 0 ? "works_with" : null,
    };
  });
  return { nodes, edges };
}
