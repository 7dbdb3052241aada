// The bytes of stored objects, one file per object id, and the uploads in progress, all in the
// stand-in's own temporary folder.
import { randomUUID } from "node:crypto";
import {
  copyFileSync,
  linkSync,
  mkdirSync,
  readdirSync,
  readFileSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { rename, rm, writeFile } from "node:fs/promises";
import { join } from "node:path";

const OBJECT_ID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;
const UPLOAD_ID = /^[0-9a-zA-Z_-]+$/;

export interface TusUploadFile {
  id: string;
  size: number | undefined;
  offset: number;
  metadata: Record<string, string | null>;
}

export class ObjectFiles {
  private readonly objectsDir: string;
  readonly tusDir: string;
  private readonly incomingDir: string;

  constructor(readonly root: string) {
    this.objectsDir = join(root, "objects");
    this.tusDir = join(root, "uploads");
    this.incomingDir = join(root, "incoming");
    this.clear();
  }

  private pathOf(id: string): string {
    if (!OBJECT_ID.test(id)) throw new Error(`Not an object id: ${id}`);
    return join(this.objectsDir, id);
  }

  /** Bytes on their way in, kept aside until their row is committed. */
  async stage(bytes: Uint8Array): Promise<string> {
    const path = join(this.incomingDir, randomUUID());
    await writeFile(path, bytes);
    return path;
  }

  async discard(staged: string): Promise<void> {
    await rm(staged, { force: true });
  }

  async commit(staged: string, id: string): Promise<void> {
    await rename(staged, this.pathOf(id));
  }

  /** Makes a finished upload's bytes the object's, without copying when the disk allows. */
  adoptUpload(uploadId: string, id: string): void {
    const target = this.pathOf(id);
    const source = join(this.tusDir, uploadId);
    rmSync(target, { force: true });
    try {
      linkSync(source, target);
    } catch {
      copyFileSync(source, target);
    }
  }

  write(id: string, bytes: Uint8Array): void {
    writeFileSync(this.pathOf(id), bytes);
  }

  read(id: string): Buffer {
    return readFileSync(this.pathOf(id));
  }

  remove(ids: string[]): void {
    for (const id of ids) rmSync(this.pathOf(id), { force: true });
  }

  /** How many bytes the resumable upload `uploadId` holds; undefined when there is none. */
  tusOffset(uploadId: string): number | undefined {
    if (!UPLOAD_ID.test(uploadId)) return undefined;
    try {
      return statSync(join(this.tusDir, uploadId)).size;
    } catch {
      return undefined;
    }
  }

  /** The uploads the resumable endpoint holds, finished or not. */
  tusUploads(): TusUploadFile[] {
    return readdirSync(this.tusDir)
      .filter((name) => name.endsWith(".json"))
      .map((name) => {
        const info = JSON.parse(readFileSync(join(this.tusDir, name), "utf8")) as TusUploadFile;
        return {
          id: info.id,
          size: info.size,
          offset: statSync(join(this.tusDir, info.id)).size,
          metadata: info.metadata ?? {},
        };
      });
  }

  clear(): void {
    for (const dir of [this.objectsDir, this.tusDir, this.incomingDir]) {
      rmSync(dir, { recursive: true, force: true });
      mkdirSync(dir, { recursive: true });
    }
  }

  removeAll(): void {
    rmSync(this.root, { recursive: true, force: true });
  }
}
