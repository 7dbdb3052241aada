// Raw bytes that a scripted host command answers, handed to the page over loopback HTTP. Through
// the exposed function they would cross as base64 inside the protocol's JSON, which takes seconds
// for every few megabytes on a loaded machine: a take's chunks would outlast the waits of a test.
import { randomUUID } from "node:crypto";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";

const PREFIX = "/host-bytes/";

let origin: Promise<string> | undefined;
const offered = new Map<string, Buffer>();

/** One server for the test process; it never keeps the process alive. */
function serverOrigin(): Promise<string> {
  origin ??= new Promise((resolve) => {
    const server: Server = createServer((request, response) => {
      const path = new URL(request.url ?? "/", "http://localhost").pathname;
      const id = path.startsWith(PREFIX) ? path.slice(PREFIX.length) : "";
      const bytes = offered.get(id);
      offered.delete(id);
      response.writeHead(bytes ? 200 : 404, {
        "Access-Control-Allow-Origin": "*",
        "Content-Type": "application/octet-stream",
      });
      response.end(bytes);
    });
    server.unref();
    server.listen(0, "127.0.0.1", () => {
      resolve(`http://127.0.0.1:${(server.address() as AddressInfo).port}`);
    });
  });
  return origin;
}

/** The address from which the page fetches `bytes`, once. */
export async function offerBytes(bytes: ArrayBuffer): Promise<string> {
  const id = randomUUID();
  offered.set(id, Buffer.from(bytes));
  return `${await serverOrigin()}${PREFIX}${id}`;
}
