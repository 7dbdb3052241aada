// The benchmark page: the memory graph of a made-up graph, its frames timed. The node count comes
// from the query parameter "nodes"; the timings are read from window.__GRAPH_BENCH__.
import { createRoot } from "react-dom/client";
import type { FrameClock } from "../../notes/memory/frame-loop";
import { MemoryGraph } from "../../notes/memory/MemoryGraph";
import { seededRandom } from "../../notes/memory/seeded-random";
import { syntheticGraph } from "../synthetic-graph";

export interface GraphBench {
  /** Milliseconds each frame's callback took: one tick and the redraw. */
  work: number[];
  /** The frames' timestamps. */
  stamps: number[];
}

const bench: GraphBench = { work: [], stamps: [] };
Object.assign(window, { __GRAPH_BENCH__: bench });

const timedFrames: FrameClock = {
  request: (callback) =>
    requestAnimationFrame((stamp) => {
      bench.stamps.push(stamp);
      const started = performance.now();
      callback();
      bench.work.push(performance.now() - started);
    }),
  cancel: (handle) => cancelAnimationFrame(handle),
};

const nodeCount = Number(new URLSearchParams(location.search).get("nodes") ?? 500);
createRoot(document.getElementById("root")!).render(
  <MemoryGraph
    graph={syntheticGraph(nodeCount, 3)}
    onSelect={() => undefined}
    random={seededRandom(3)}
    frames={timedFrames}
  />,
);
