// The resumable upload exchange (tus 1.0.0) by hand: creation and its refusals, chunks, offsets,
// ownership, tokens, and every kind of fault a test can inject into it.
import { createHash, randomBytes } from "node:crypto";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { ADA, BOB, reseed, startLibrary, type Library } from "../testing/library";

let library: Library;
let tokens: { ada: string; bob: string };
const RESUMABLE = "/storage/v1/upload/resumable";

beforeAll(async () => {
  library = await startLibrary();
  const token = async (client: Library["ada"]) =>
    (await client.auth.getSession()).data.session!.access_token;
  tokens = { ada: await token(library.ada), bob: await token(library.bob) };
});
afterAll(() => library.standin.close());
beforeEach(() => reseed(library.standin));

const base64 = (text: string) => Buffer.from(text).toString("base64");

interface Creation {
  token?: string;
  bucket?: string;
  name?: string;
  /** Absent: the length is deferred. */
  size?: number;
  upsert?: boolean;
}

function create({ token = tokens.ada, bucket = "audio", name, size, upsert = true }: Creation) {
  const metadata = [
    `bucketName ${base64(bucket)}`,
    `objectName ${base64(name ?? `${ADA}/take/recording.ogg`)}`,
    `contentType ${base64("audio/ogg")}`,
    `cacheControl ${base64("3600")}`,
  ].join(",");
  return fetch(`${library.standin.url}${RESUMABLE}`, {
    method: "POST",
    headers: {
      "Authorization": `Bearer ${token}`,
      "apikey": library.standin.anonKey,
      "x-upsert": String(upsert),
      ...(size === undefined ? { "Upload-Defer-Length": "1" } : { "Upload-Length": String(size) }),
      "Upload-Metadata": metadata,
      "Tus-Resumable": "1.0.0",
      "Origin": "velka-app://localhost",
    },
  });
}

async function createdUpload(size: number, name?: string): Promise<string> {
  const response = await create({ size, name });
  expect(response.status).toBe(201);
  return response.headers.get("location")!;
}

function patch(url: string, offset: number, chunk: Buffer, token = tokens.ada) {
  return fetch(url, {
    method: "PATCH",
    headers: {
      "Authorization": `Bearer ${token}`,
      "apikey": library.standin.anonKey,
      "Upload-Offset": String(offset),
      "Content-Type": "application/offset+octet-stream",
      "Tus-Resumable": "1.0.0",
    },
    body: chunk,
  });
}

function head(url: string, token = tokens.ada) {
  return fetch(url, {
    method: "HEAD",
    headers: {
      "Authorization": `Bearer ${token}`,
      "apikey": library.standin.anonKey,
      "Tus-Resumable": "1.0.0",
    },
  });
}

const serverOffset = async (url: string) => Number((await head(url)).headers.get("upload-offset"));

describe("resumable uploads", () => {
  it("stores three chunks byte for byte once the last one arrives", async () => {
    const bytes = randomBytes(3 * 64 * 1024 + 17);
    const url = await createdUpload(bytes.length);
    expect(url).toMatch(new RegExp(`^${library.standin.url}${RESUMABLE}/[0-9a-f]+$`));
    const cuts = [0, 64 * 1024, 128 * 1024, bytes.length];
    for (let index = 0; index < 3; index++) {
      expect(library.standin.control.objects()).toEqual([]);
      const answer = await patch(url, cuts[index], bytes.subarray(cuts[index], cuts[index + 1]));
      expect(answer.status).toBe(204);
      expect(answer.headers.get("upload-offset")).toBe(String(cuts[index + 1]));
    }
    const [stored] = library.standin.control.objects();
    expect(stored).toEqual({
      bucket: "audio",
      name: `${ADA}/take/recording.ogg`,
      size: bytes.length,
      sha256: createHash("sha256").update(bytes).digest("hex"),
      contentType: "audio/ogg",
      owner: ADA,
    });
    expect(library.standin.control.tusUploads()).toEqual([
      expect.objectContaining({ offset: bytes.length, owner: ADA, complete: true }),
    ]);
    const { data } = await library.ada.storage.from("audio").download(stored.name);
    expect(Buffer.from(await data!.arrayBuffer())).toEqual(bytes);
  });

  it("answers HEAD with the offset and refuses a PATCH at the wrong offset with 409", async () => {
    const url = await createdUpload(10);
    expect((await patch(url, 0, Buffer.from("01234"))).status).toBe(204);
    const answer = await head(url);
    expect(answer.status).toBe(200);
    expect(answer.headers.get("upload-offset")).toBe("5");
    expect(answer.headers.get("upload-length")).toBe("10");
    expect((await patch(url, 2, Buffer.from("23456"))).status).toBe(409);
    expect(await serverOffset(url)).toBe(5);
  });

  it.each([
    ["a wrong offset", 1, () => tokens.ada, 409],
    ["another user's upload", 0, () => tokens.bob, 403],
  ])("answers a large PATCH at %s without reading it", async (_case, at, token, status) => {
    const bytes = randomBytes(8 * 1024 * 1024);
    const url = await createdUpload(bytes.length);
    expect((await patch(url, at, bytes, token())).status).toBe(status);
    expect(await serverOffset(url)).toBe(0);
  });

  it("lets only the creator continue or inspect an upload", async () => {
    const url = await createdUpload(4);
    expect((await patch(url, 0, Buffer.from("evil"), tokens.bob)).status).toBe(403);
    expect((await head(url, tokens.bob)).status).toBe(403);
    expect(await serverOffset(url)).toBe(0);
  });

  it("refuses an expired token with 401", async () => {
    const url = await createdUpload(4);
    library.standin.control.shiftClock(2 * 3600);
    expect((await create({ size: 4 })).status).toBe(401);
    expect((await patch(url, 0, Buffer.from("late"))).status).toBe(401);
  });

  it.each([
    ["an unknown bucket", { bucket: "nope", size: 4 }, 404],
    ["a size over the bucket's limit", { bucket: "small", name: `${ADA}/big`, size: 11 }, 413],
    ["another user's folder", { name: `${BOB}/planted.ogg`, size: 4 }, 403],
    [
      "an existing object without x-upsert",
      { name: `${ADA}/kept.ogg`, size: 4, upsert: false },
      409,
    ],
    ["a length left for later", {}, 400],
  ])("refuses %s before any byte", async (_case, creation: Creation, status) => {
    library.standin.control.createBucket({ id: "small", fileSizeLimit: 10 });
    library.standin.control.putObject("audio", `${ADA}/kept.ogg`, Buffer.from("kept"));
    const answer = await create(creation);
    expect(answer.status).toBe(status);
    expect(library.standin.control.tusUploads()).toEqual([]);
  });

  it("answers a relative Location when set to, and exposes the exchange's headers", async () => {
    library.standin.control.setTusLocation("relative");
    const answer = await create({ size: 1 });
    expect(answer.headers.get("location")).toMatch(new RegExp(`^${RESUMABLE}/[0-9a-f]+$`));
    const exposed = answer.headers.get("access-control-expose-headers")!.split(", ");
    for (const name of [
      "Location",
      "Upload-Offset",
      "Upload-Length",
      "Tus-Resumable",
      "Retry-After",
    ]) {
      expect(exposed).toContain(name);
    }
  });
});

describe("faults in the exchange", () => {
  const chunk = Buffer.from("abcdef");

  it("answers a status with Retry-After in seconds, then serves the next request", async () => {
    const url = await createdUpload(chunk.length);
    library.standin.control.injectFault({
      match: RESUMABLE,
      method: "PATCH",
      status: 503,
      retryAfter: { seconds: 2 },
    });
    const refused = await patch(url, 0, chunk);
    expect(refused.status).toBe(503);
    expect(refused.headers.get("retry-after")).toBe("2");
    expect(await serverOffset(url)).toBe(0);
    expect((await patch(url, 0, chunk)).status).toBe(204);
  });

  it("writes Retry-After as a date on the service's clock", async () => {
    library.standin.control.shiftClock(-600);
    library.standin.control.injectFault({
      match: RESUMABLE,
      status: 429,
      retryAfter: { seconds: 30, asDate: true },
    });
    const refused = await create({ size: 1 });
    const retryAt = Date.parse(refused.headers.get("retry-after")!);
    expect(Math.abs(retryAt - (Date.now() - 600_000 + 30_000))).toBeLessThan(2000);
  });

  it("lets the first matches through when told to skip them", async () => {
    const url = await createdUpload(chunk.length);
    library.standin.control.injectFault({ match: RESUMABLE, method: "HEAD", skip: 1, status: 500 });
    expect((await head(url)).status).toBe(200);
    expect((await head(url)).status).toBe(500);
    expect((await head(url)).status).toBe(200);
  });

  it("drops a PATCH unread: nothing is stored", async () => {
    const url = await createdUpload(chunk.length);
    library.standin.control.injectFault({ match: RESUMABLE, method: "PATCH", drop: true });
    await expect(patch(url, 0, chunk)).rejects.toThrow();
    expect(await serverOffset(url)).toBe(0);
  });

  it("stores a PATCH and loses its answer: the repeat gets 409 and HEAD the new offset", async () => {
    const url = await createdUpload(chunk.length);
    library.standin.control.injectFault({ match: RESUMABLE, method: "PATCH", dropAnswer: true });
    await expect(patch(url, 0, chunk)).rejects.toThrow();
    expect((await patch(url, 0, chunk)).status).toBe(409);
    expect(await serverOffset(url)).toBe(chunk.length);
    expect(library.standin.control.objectBytes("audio", `${ADA}/take/recording.ogg`)).toEqual(
      chunk,
    );
  });

  it("holds a request until the test releases it", async () => {
    const url = await createdUpload(chunk.length);
    library.standin.control.injectFault({ match: RESUMABLE, method: "PATCH", hold: true });
    const pending = patch(url, 0, chunk);
    await expect.poll(() => library.standin.control.heldRequests()).toHaveLength(1);
    expect(library.standin.control.heldRequests()[0]).toMatch(/^PATCH \/storage\/v1\/upload/);
    expect(await serverOffset(url)).toBe(0);
    expect(library.standin.control.releaseHeld()).toBe(1);
    expect((await pending).status).toBe(204);
  });

  it("serves a PATCH and leaves a header out of its answer", async () => {
    const url = await createdUpload(chunk.length);
    library.standin.control.injectFault({
      match: RESUMABLE,
      method: "PATCH",
      removeHeader: "Upload-Offset",
    });
    const answer = await patch(url, 0, chunk);
    expect(answer.status).toBe(204);
    expect(answer.headers.has("upload-offset")).toBe(false);
    expect(await serverOffset(url)).toBe(chunk.length);
  });

  it("logs the byte ranges each PATCH added, the stored-but-unanswered one included", async () => {
    const url = await createdUpload(chunk.length);
    const upload = url.slice(url.lastIndexOf("/") + 1);
    expect((await patch(url, 0, chunk.subarray(0, 2))).status).toBe(204);
    library.standin.control.injectFault({ match: RESUMABLE, method: "PATCH", dropAnswer: true });
    await expect(patch(url, 2, chunk.subarray(2))).rejects.toThrow();
    expect((await patch(url, 2, chunk.subarray(2))).status).toBe(409);
    expect(library.standin.control.tusWrites()).toEqual([
      { upload, from: 0, to: 2 },
      { upload, from: 2, to: chunk.length },
    ]);
  });

  it("rewrites the creation's Location", async () => {
    library.standin.control.injectFault({
      match: RESUMABLE,
      method: "POST",
      location: "{location}-gone",
    });
    const url = await createdUpload(chunk.length);
    expect(url).toMatch(/-gone$/);
    expect((await patch(url, 0, chunk)).status).toBe(404);
  });
});
