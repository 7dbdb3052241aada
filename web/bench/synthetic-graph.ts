// A made-up memory graph for the benchmarks: every fourth node an entity, and `edgesPerNode`
// edges for each node, between nodes drawn by a seeded random source.
import type { MemoryGraphData } from "../notes/memory/memory-types";
import { seededRandom } from "../notes/memory/seeded-random";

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
