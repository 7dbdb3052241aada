// The upload benchmark's anchor: a plain tus client on Node's fetch. It creates an upload of the
// file at the stand-in's resumable endpoint with the app's headers, then reads the file 6 MiB at a
// time and PATCHes each chunk in turn. Prints "started" right before its first request, then one
// JSON line: the seconds from there to the last answer and the CPU seconds its process spent.
//   tus_client.ts -- URL PUBLIC_KEY ACCESS_TOKEN FILE OBJECT_PATH
import { closeSync, fstatSync, openSync, readSync } from "node:fs";

const [url, publicKey, token, file, objectPath] = process.argv
  .slice(2)
  .filter((arg) => arg !== "--");
const CHUNK = 6 * 1024 * 1024;
const base64 = (text: string) => Buffer.from(text).toString("base64");

async function upload(): Promise<void> {
  const fd = openSync(file, "r");
  const total = fstatSync(fd).size;
  const auth = {
    "Authorization": `Bearer ${token}`,
    "apikey": publicKey,
    "Tus-Resumable": "1.0.0",
  };
  const created = await fetch(`${url}/storage/v1/upload/resumable`, {
    method: "POST",
    headers: {
      ...auth,
      "x-upsert": "true",
      "Upload-Length": String(total),
      "Upload-Metadata": [
        ["bucketName", "audio"],
        ["objectName", objectPath],
        ["contentType", "audio/ogg"],
        ["cacheControl", "3600"],
      ]
        .map(([key, value]) => `${key} ${base64(value)}`)
        .join(","),
    },
  });
  const location = created.headers.get("Location");
  if (created.status !== 201 || !location) {
    throw new Error(`create answered ${created.status}: ${await created.text()}`);
  }
  const uploadUrl = new URL(location, url).href;
  const chunk = Buffer.alloc(CHUNK);
  for (let offset = 0; offset < total;) {
    const length = readSync(fd, chunk, 0, Math.min(CHUNK, total - offset), offset);
    const answer = await fetch(uploadUrl, {
      method: "PATCH",
      headers: {
        ...auth,
        "Upload-Offset": String(offset),
        "Content-Type": "application/offset+octet-stream",
      },
      body: chunk.subarray(0, length),
    });
    if (answer.status !== 204) {
      throw new Error(`PATCH at ${offset} answered ${answer.status}: ${await answer.text()}`);
    }
    offset = Number(answer.headers.get("Upload-Offset"));
  }
  closeSync(fd);
}

console.log("started");
const cpuBefore = process.cpuUsage();
const started = performance.now();
await upload();
const seconds = (performance.now() - started) / 1000;
const cpu = process.cpuUsage(cpuBefore);
console.log(JSON.stringify({ seconds, cpuSeconds: (cpu.user + cpu.system) / 1e6 }));
