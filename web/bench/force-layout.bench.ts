// The cost of one simulation step: repulsion over every pair of nodes, springs over the edges.
import { bench, describe } from "vitest";
import { ForceLayout } from "../notes/memory/ForceLayout";
import { seededRandom } from "../notes/memory/seeded-random";
import { syntheticGraph } from "./synthetic-graph";

function seededLayout(nodeCount: number): ForceLayout {
  const { nodes, edges } = syntheticGraph(nodeCount, 3);
  const layout = new ForceLayout(seededRandom(7));
  layout.seed(nodes, edges);
  return layout;
}

describe("ForceLayout.tick, 3 edges a node", () => {
  for (const nodeCount of [300, 1000]) {
    const layout = seededLayout(nodeCount);
    bench(`${nodeCount} nodes`, () => {
      layout.tick();
    });
  }
});
