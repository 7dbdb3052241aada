// The benchmark page: a 20,000-character markdown answer arriving in pieces much faster than the
// typewriter shows it, so that it is revealed at its top pace; every frame's timestamp is kept in
// window.__CHAT_BENCH__ until the whole answer shows.
import { useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import { MarkdownContent } from "../../notes/chat/markdown";
import { useTypewriterText } from "../../notes/chat/typewriter";
import { syntheticAnswer } from "../synthetic-answer";

export interface ChatBench {
  stamps: number[];
  longTasks: number[];
  done: boolean;
}

const bench: ChatBench = { stamps: [], longTasks: [], done: false };
Object.assign(window, { __CHAT_BENCH__: bench });

new PerformanceObserver((list) => {
  for (const entry of list.getEntries()) bench.longTasks.push(entry.duration);
}).observe({ type: "longtask", buffered: true });

const ANSWER = syntheticAnswer(20_000);
const PIECE = 40;
const PIECE_EVERY_MS = 5;

function recordFrame(stamp: number) {
  bench.stamps.push(stamp);
  if (!bench.done) requestAnimationFrame(recordFrame);
}
requestAnimationFrame(recordFrame);

/** StreamingMarkdown's parts, with the shown length reported to the benchmark. */
function StreamedAnswer() {
  const [received, setReceived] = useState(0);
  const shown = useTypewriterText(ANSWER.slice(0, received), true);
  useEffect(() => {
    const timer = setInterval(() => {
      setReceived((length) => Math.min(ANSWER.length, length + PIECE));
    }, PIECE_EVERY_MS);
    return () => clearInterval(timer);
  }, []);
  useEffect(() => {
    if (shown.length === ANSWER.length) bench.done = true;
  }, [shown]);
  return (
    <div style={{ maxWidth: 720, margin: "0 auto", font: "15px sans-serif" }}>
      <MarkdownContent content={shown} />
    </div>
  );
}

createRoot(document.getElementById("root")!).render(<StreamedAnswer />);
