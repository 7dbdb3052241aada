// The storage service through storage-js and plain requests: uploads, conflicts, limits, ranged
// downloads, listing, removal and signed addresses on the service's clock.
import { createHash } from "node:crypto";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { ADA, BOB, reseed, startLibrary, type Library } from "../testing/library";

let library: Library;
const audio = () => library.ada.storage.from("audio");
const path = (name: string) => `${ADA}/take/${name}`;

beforeAll(async () => {
  library = await startLibrary();
});
afterAll(() => library.standin.close());
beforeEach(() => reseed(library.standin));

const sha256 = (bytes: Buffer) => createHash("sha256").update(bytes).digest("hex");

describe("uploads", () => {
  it("stores a Blob sent as a multipart form with its type, and raw bytes as sent", async () => {
    const clip = Buffer.from([0, 1, 2, 250, 13, 10, 45, 45, 255]);
    const blob = await audio().upload(path("clip.ogg"), new Blob([clip], { type: "audio/ogg" }));
    expect(blob.error).toBeNull();
    expect(blob.data?.fullPath).toBe(`audio/${path("clip.ogg")}`);
    const raw = await audio().upload(path("notes.txt"), Buffer.from("plain"), {
      contentType: "text/plain",
    });
    expect(raw.error).toBeNull();
    expect(library.standin.control.objects("audio")).toEqual([
      {
        bucket: "audio",
        name: path("clip.ogg"),
        size: clip.length,
        sha256: sha256(clip),
        contentType: "audio/ogg",
        owner: ADA,
      },
      expect.objectContaining({ name: path("notes.txt"), size: 5, contentType: "text/plain" }),
    ]);
    expect(library.standin.control.objectBytes("audio", path("clip.ogg"))).toEqual(clip);
  });

  it("refuses an existing object with 409 unless asked to overwrite it", async () => {
    await audio().upload(path("a.ogg"), Buffer.from("first"));
    const again = await audio().upload(path("a.ogg"), Buffer.from("second"));
    expect(again.error).toMatchObject({ status: 409, statusCode: "409" });
    expect(library.standin.control.objectBytes("audio", path("a.ogg")).toString()).toBe("first");
    const overwrite = await audio().upload(path("a.ogg"), Buffer.from("second"), { upsert: true });
    expect(overwrite.error).toBeNull();
    expect(library.standin.control.objectBytes("audio", path("a.ogg")).toString()).toBe("second");
  });

  it("refuses an object over the bucket's size limit with 413, and an unknown bucket", async () => {
    library.standin.control.createBucket({ id: "small", fileSizeLimit: 4 });
    const small = library.ada.storage.from("small");
    expect((await small.upload(`${ADA}/ok`, Buffer.from("1234"))).error).toBeNull();
    expect((await small.upload(`${ADA}/big`, Buffer.from("12345"))).error).toMatchObject({
      status: 413,
    });
    const missing = await library.ada.storage.from("nope").upload(`${ADA}/x`, Buffer.from("x"));
    expect(missing.error).toMatchObject({ status: 404, message: "Bucket not found" });
    expect(library.standin.control.objects().map((object) => object.name)).toEqual([`${ADA}/ok`]);
  });

  it("keeps a user out of another user's folder", async () => {
    const forged = await audio().upload(`${BOB}/planted.ogg`, Buffer.from("x"));
    expect(forged.error).toMatchObject({ status: 403 });
    expect(library.standin.control.objects()).toEqual([]);
  });
});

describe("the bucket audio", () => {
  const bob = () => library.bob.storage.from("audio");

  it("lets only the user whose id is the first folder read, list, sign and remove", async () => {
    await audio().upload(path("take.ogg"), Buffer.from("ada's"));
    expect((await bob().download(path("take.ogg"))).error).not.toBeNull();
    expect((await bob().list(`${ADA}/take`)).data).toEqual([]);
    expect((await bob().createSignedUrl(path("take.ogg"), 60)).error).not.toBeNull();
    expect((await bob().remove([path("take.ogg")])).data).toEqual([]);
    expect(library.standin.control.objects("audio").map((object) => object.name)).toEqual([
      path("take.ogg"),
    ]);
    const own = await audio().download(path("take.ogg"));
    expect(Buffer.from(await own.data!.arrayBuffer()).toString()).toBe("ada's");
    expect((await audio().remove([path("take.ogg")])).data).toHaveLength(1);
    expect(library.standin.control.objects("audio")).toEqual([]);
  });

  it.each([
    ["the id deeper than the first folder", `take/${ADA}/x.ogg`],
    ["the id as the object's own name", ADA],
    ["another user's id first", `${BOB}/x.ogg`],
  ])("refuses a write with %s", async (_case, name) => {
    expect((await audio().upload(name, Buffer.from("x"))).error).toMatchObject({ status: 403 });
    expect(library.standin.control.objects()).toEqual([]);
  });
});

describe("downloads", () => {
  const bytes = Buffer.from("0123456789");

  async function fetchObject(range?: string) {
    const token = (await library.ada.auth.getSession()).data.session!.access_token;
    return fetch(`${library.standin.url}/storage/v1/object/audio/${path("digits")}`, {
      headers: {
        apikey: library.standin.anonKey,
        Authorization: `Bearer ${token}`,
        ...(range ? { Range: range } : {}),
      },
    });
  }

  it.each([
    ["bytes=2-5", 206, "2345", "bytes 2-5/10"],
    ["bytes=7-", 206, "789", "bytes 7-9/10"],
    ["bytes=-3", 206, "789", "bytes 7-9/10"],
    ["bytes=8-100", 206, "89", "bytes 8-9/10"],
    ["bytes=10-", 416, "", "bytes */10"],
    [undefined, 200, "0123456789", null],
  ])("answers Range %s with %i", async (range, status, body, contentRange) => {
    await audio().upload(path("digits"), bytes, { contentType: "application/octet-stream" });
    const response = await fetchObject(range);
    expect(response.status).toBe(status);
    expect(await response.text()).toBe(body);
    expect(response.headers.get("content-range")).toBe(contentRange);
  });

  it("downloads through storage-js", async () => {
    await audio().upload(path("digits"), bytes);
    const { data } = await audio().download(path("digits"));
    expect(Buffer.from(await data!.arrayBuffer())).toEqual(bytes);
  });
});

describe("listing and removing", () => {
  it("lists the files and folders right under a prefix", async () => {
    await audio().upload(`${ADA}/b.ogg`, Buffer.from("b"));
    await audio().upload(`${ADA}/a.ogg`, Buffer.from("a"));
    await audio().upload(`${ADA}/take/inner.ogg`, Buffer.from("i"));
    const { data } = await audio().list(ADA);
    expect(data?.map((entry) => [entry.name, entry.id === null])).toEqual([
      ["a.ogg", false],
      ["b.ogg", false],
      ["take", true],
    ]);
    const searched = await audio().list(ADA, { search: "b" });
    expect(searched.data?.map((entry) => entry.name)).toEqual(["b.ogg"]);
  });

  it("removes objects with their bytes and answers what it removed", async () => {
    await audio().upload(path("gone.ogg"), Buffer.from("x"));
    await audio().upload(path("kept.ogg"), Buffer.from("y"));
    const { data } = await audio().remove([path("gone.ogg"), path("never-was.ogg")]);
    expect(data?.map((entry) => entry.name)).toEqual([path("gone.ogg")]);
    expect(library.standin.control.objects().map((object) => object.name)).toEqual([
      path("kept.ogg"),
    ]);
  });
});

describe("signed addresses", () => {
  it("opens the object without a key until the address expires on the service's clock", async () => {
    await audio().upload(path("take.ogg"), Buffer.from("signed bytes"));
    const { data, error } = await audio().createSignedUrl(path("take.ogg"), 60);
    expect(error).toBeNull();
    const opened = await fetch(data!.signedUrl, { headers: { Range: "bytes=0-5" } });
    expect(opened.status).toBe(206);
    expect(await opened.text()).toBe("signed");

    library.standin.control.shiftClock(61);
    const expired = await fetch(data!.signedUrl);
    expect(expired.status).toBe(400);
    expect(await expired.json()).toMatchObject({ message: "jwt expired" });
  });

  it("refuses an address whose token names another object or was altered", async () => {
    await audio().upload(path("one.ogg"), Buffer.from("1"));
    await audio().upload(path("two.ogg"), Buffer.from("2"));
    const { data } = await audio().createSignedUrl(path("one.ogg"), 60);
    const token = new URL(data!.signedUrl).searchParams.get("token")!;
    const other = data!.signedUrl.replace("one.ogg", "two.ogg");
    expect((await fetch(other)).status).toBe(400);
    const altered = data!.signedUrl.replace(token, `${token.slice(0, -2)}xx`);
    expect((await fetch(altered)).status).toBe(400);
  });

  it("signs a batch, with null for objects the caller cannot read", async () => {
    await audio().upload(path("mine.ogg"), Buffer.from("m"));
    const { data } = await audio().createSignedUrls([path("mine.ogg"), path("missing.ogg")], 60);
    expect(data?.map((entry) => [entry.path, entry.signedUrl !== null, entry.error])).toEqual([
      [path("mine.ogg"), true, null],
      [path("missing.ogg"), false, expect.any(String)],
    ]);
    expect(await (await fetch(data![0].signedUrl)).text()).toBe("m");
  });
});
