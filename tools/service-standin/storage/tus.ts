// Resumable uploads (tus 1.0.0) at /storage/v1/upload/resumable, on @tus/server with its file
// store. A creation names bucket, object, content type and cache control in its metadata and is
// refused before any byte for an unknown bucket, a size over the bucket's limit or a path the
// caller may not write; an upload belongs to its creator; the last byte stores the object.
import type { IncomingMessage } from "node:http";
import { FileStore } from "@tus/file-store";
import { Server, type Upload } from "@tus/server";
import { HttpError, type StandinResponse } from "../http";
import { callerId, type Caller } from "../identity";
import type { StandinState } from "../state";
import { STORAGE_PREFIX } from "./service";
import { checkSize, findBucket, objectMetadata, storageError, writeObjectRow } from "./objects";

export const TUS_PATH = `${STORAGE_PREFIX}/upload/resumable`;

/** The upload's creator, kept in its metadata (a client's own value is overwritten). */
const OWNER_KEY = "owner";
const UPSERT_KEY = "upsert";

type TusRequest = Parameters<
  NonNullable<ConstructorParameters<typeof Server>[0]["onUploadCreate"]>
>[0];

/** What @tus/server sends when a hook throws. */
function tusFailure(error: unknown): { status_code: number; body: string } {
  if (error instanceof HttpError)
    return { status_code: error.status, body: JSON.stringify(error.payload) };
  throw error;
}

function ownerKey(caller: Caller): string {
  return callerId(caller) ?? "anon";
}

/** The request's body as a web stream that reads only as fast as it is consumed. `detach` lets go
 *  of the request, so that a body the handler left unread can be drained. */
function requestBody(message: IncomingMessage) {
  let controller!: ReadableStreamDefaultController<Uint8Array>;
  const onData = (chunk: Buffer) => {
    controller.enqueue(new Uint8Array(chunk));
    if ((controller.desiredSize ?? 0) <= 0) message.pause();
  };
  const onEnd = () => controller.close();
  const onError = (error: Error) => controller.error(error);
  const stream = new ReadableStream<Uint8Array>({
    start(started) {
      controller = started;
      message.on("data", onData).once("end", onEnd).once("error", onError);
    },
    pull: () => {
      message.resume();
    },
  });
  const detach = () => {
    message.off("data", onData).off("end", onEnd).off("error", onError);
  };
  return { stream, detach };
}

function requestHeaders(message: IncomingMessage): Headers {
  const headers = new Headers();
  for (const [name, value] of Object.entries(message.headers)) {
    if (value !== undefined) headers.set(name, Array.isArray(value) ? value.join(", ") : value);
  }
  return headers;
}

export class ResumableUploads {
  private readonly server: Server;
  private readonly callers = new WeakMap<object, Caller>();

  constructor(private readonly state: StandinState) {
    this.server = new Server({
      path: TUS_PATH,
      datastore: new FileStore({ directory: state.files.tusDir }),
      respectForwardedHeaders: false,
      generateUrl: (_request, { proto, host, path, id }) =>
        state.tusLocation === "relative" ? `${path}/${id}` : `${proto}://${host}${path}/${id}`,
      onUploadCreate: (request, upload) => this.admit(request, upload),
      onIncomingRequest: (request, id) => this.checkOwner(request, id),
      onUploadFinish: (request, upload) => this.store(request, upload),
    });
  }

  private caller(request: TusRequest): Caller {
    const caller = this.callers.get(request);
    if (!caller) throw new Error("A resumable upload request without a caller");
    return caller;
  }

  /** Refuses a creation before any byte is accepted; remembers its creator. */
  private async admit(request: TusRequest, upload: Upload) {
    try {
      const caller = this.caller(request);
      const metadata = upload.metadata ?? {};
      const { bucketName, objectName } = metadata;
      if (!bucketName || !objectName) {
        throw storageError(400, "InvalidRequest", "bucketName and objectName are required");
      }
      if (upload.size === undefined) {
        throw storageError(400, "InvalidRequest", "Upload-Length is required");
      }
      const bucket = await findBucket(this.state, bucketName);
      if (!bucket) throw storageError(404, "Bucket not found", "Bucket not found");
      checkSize(bucket, upload.size);
      const upsert = request.headers.get("x-upsert") === "true";
      await writeObjectRow(
        this.state,
        caller,
        { bucket: bucket.id, name: objectName, metadata: null, upsert },
        true,
      );
      return {
        metadata: { ...metadata, [OWNER_KEY]: ownerKey(caller), [UPSERT_KEY]: String(upsert) },
      };
    } catch (error) {
      throw tusFailure(error);
    }
  }

  private async checkOwner(request: TusRequest, id: string): Promise<void> {
    if (request.method === "POST") return;
    const upload = await this.server.datastore.getUpload(id);
    if (upload.metadata?.[OWNER_KEY] !== ownerKey(this.caller(request))) {
      throw tusFailure(storageError(403, "Unauthorized", "The upload belongs to another user"));
    }
  }

  private async store(request: TusRequest, upload: Upload) {
    try {
      const metadata = upload.metadata ?? {};
      const id = await writeObjectRow(this.state, this.caller(request), {
        bucket: metadata.bucketName ?? "",
        name: metadata.objectName ?? "",
        metadata: objectMetadata(
          upload.offset,
          metadata.contentType ?? "application/octet-stream",
          metadata.cacheControl ?? "3600",
          this.state.nowIso(),
        ),
        upsert: metadata[UPSERT_KEY] === "true",
      });
      this.state.files.adoptUpload(upload.id, id);
      return {};
    } catch (error) {
      throw tusFailure(error);
    }
  }

  /** Serves one request of the exchange; the answer is complete when this resolves. A PATCH's
   *  effect goes into the log of written byte ranges. */
  async handle(message: IncomingMessage, url: URL, caller: Caller): Promise<StandinResponse> {
    if (message.method !== "PATCH") return this.serve(message, url, caller);
    const upload = url.pathname.slice(TUS_PATH.length + 1);
    const from = this.state.files.tusOffset(upload);
    const answer = await this.serve(message, url, caller);
    const to = this.state.files.tusOffset(upload);
    if (from !== undefined && to !== undefined && to > from) {
      this.state.tusWrites.push({ upload, from, to });
    }
    return answer;
  }

  private async serve(
    message: IncomingMessage,
    url: URL,
    caller: Caller,
  ): Promise<StandinResponse> {
    const method = message.method ?? "GET";
    const incoming = method === "POST" || method === "PATCH" ? requestBody(message) : undefined;
    const request = new Request(url.href, {
      method,
      headers: requestHeaders(message),
      body: incoming?.stream,
      duplex: "half",
    } as RequestInit);
    this.callers.set(request, caller);
    let response: Response;
    try {
      response = await this.server.handleWeb(request as TusRequest);
    } finally {
      incoming?.detach();
    }
    const headers: Record<string, string> = {};
    response.headers.forEach((value, name) => {
      if (!name.startsWith("access-control-") && name !== "content-length") headers[name] = value;
    });
    const body = Buffer.from(await response.arrayBuffer());
    return { status: response.status, headers, body: body.length > 0 ? body : undefined };
  }
}
