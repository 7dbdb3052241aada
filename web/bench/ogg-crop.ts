// Benchmark (not a test): cropOggOpus on a 2-hour Ogg Opus stream of about 30 MB, in Node. Prints
// the time of a whole-file and a one-hour crop (median of several runs) and the memory that a crop
// adds on top of its input (heap and array buffers, measured before any collection).
// Run: node --expose-gc node_modules/.bin/vite-node web/bench/ogg-crop.ts
import { cropOggOpus, writeCroppedOggOpus } from "../notes/audio/ogg-crop";

const HOURS = 2;
const PACKET_MS = 20;
const PACKETS = (HOURS * 3600 * 1000) / PACKET_MS;
const RUNS = 7;
const MB = 1024 * 1024;

function sourceStream(): Uint8Array {
  let seed = 42;
  const random = () => (seed = (seed * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff;
  // Variable-rate packets of 60 to 110 bytes: about 34 kbit/s, as speech at libopus defaults.
  const packets = Array.from({ length: PACKETS }, () => {
    const packet = new Uint8Array(60 + Math.floor(random() * 51));
    packet[0] = 0x78;
    return packet;
  });
  return writeCroppedOggOpus(packets, { channels: 1, preSkip: 312, inputRate: 48000 }, 960, 1);
}

const gc = (globalThis as { gc?: () => void }).gc;
const used = () => {
  const memory = process.memoryUsage();
  return memory.heapUsed + memory.arrayBuffers;
};

function measure(label: string, source: Uint8Array, start: number, end: number) {
  const times: number[] = [];
  let added = 0;
  let output = 0;
  for (let run = 0; run < RUNS; run++) {
    gc?.();
    const before = used();
    const began = performance.now();
    const result = cropOggOpus(source, start, end);
    times.push(performance.now() - began);
    added = Math.max(added, used() - before);
    output = result.bytes.length;
  }
  times.sort((a, b) => a - b);
  console.log(
    `${label}: median ${times[RUNS >> 1].toFixed(1)} ms (min ${times[0].toFixed(1)}, max ${times.at(-1)!.toFixed(1)}); ` +
      `output ${(output / MB).toFixed(1)} MB; added memory up to ${(added / MB).toFixed(1)} MB ` +
      `(${(added / source.length).toFixed(2)}x the input)`,
  );
}

const source = sourceStream();
console.log(
  `source: ${HOURS} h, ${PACKETS} packets of ${PACKET_MS} ms, ${(source.length / MB).toFixed(1)} MB`,
);
if (!gc)
  console.log("(run with node --expose-gc for memory figures that start from a collected heap)");
measure("whole file", source, 0, HOURS * 3600);
measure("middle hour", source, 1800, 5400);
