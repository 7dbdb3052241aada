// One client socket of the realtime service: its channels (one per joined topic), each with the
// caller its access token names and its postgres_changes bindings. Messages of a socket are
// handled one after another, in the order they came.
import type { RawData, WebSocket } from "ws";
import { isRecord } from "../http";
import type { Caller } from "../identity";
import { bindingMatches, type Binding, type Change, type ChangeType } from "./changes";
import { parseRowFilter } from "./filters";
import {
  decodeMessage,
  encodeMessage,
  PHOENIX_TOPIC,
  reply,
  type PhoenixMessage,
  type ProtocolVersion,
} from "./messages";

export interface Channel {
  topic: string;
  joinRef: string | null;
  caller: Caller;
  bindings: Binding[];
}

/** What a connection needs of the service. */
export interface ConnectionHost {
  /** The caller an access token names, or why the token is refused. */
  callerFor(token: string | undefined): Caller | { refused: string };
  /** Whether the caller's token has expired on the service's clock. */
  expired(caller: Caller): boolean;
  nextBindingId(): number;
  /** Why the service cannot serve this binding, or null. */
  bindingProblem(binding: Binding): Promise<string | null>;
  /** Runs `action` after every change committed so far has gone out, before any later one. */
  afterEarlierChanges(action: () => void): Promise<void>;
}

const EVENTS = new Set(["*", "INSERT", "UPDATE", "DELETE"]);
/** The close code for a frame that is no message. */
const CLOSE_UNREADABLE = 1007;

type BindingRequest = Omit<Binding, "id">;

/** The postgres_changes entries of a join, or why they cannot be read. */
function bindingRequests(payload: unknown): BindingRequest[] | string {
  const config = isRecord(payload) && isRecord(payload.config) ? payload.config : {};
  const entries = config.postgres_changes ?? [];
  if (!Array.isArray(entries)) return "config.postgres_changes must be a list";
  const requests: BindingRequest[] = [];
  for (const entry of entries) {
    if (!isRecord(entry) || typeof entry.event !== "string" || !EVENTS.has(entry.event)) {
      return "Each postgres_changes entry needs an event: *, INSERT, UPDATE or DELETE";
    }
    if (typeof entry.schema !== "string") return "Each postgres_changes entry needs a schema";
    if (entry.table !== undefined && typeof entry.table !== "string") return "table must be text";
    if (entry.filter !== undefined && typeof entry.filter !== "string") {
      return "filter must be text";
    }
    const request: BindingRequest = {
      event: entry.event as "*" | ChangeType,
      schema: entry.schema,
      table: entry.table,
      filter: entry.filter,
    };
    if (entry.filter !== undefined && entry.filter !== "") {
      const rowFilter = parseRowFilter(entry.filter);
      if (typeof rowFilter === "string") return rowFilter;
      request.rowFilter = rowFilter;
    }
    requests.push(request);
  }
  return requests;
}

const accessToken = (payload: unknown): string | undefined =>
  isRecord(payload) && typeof payload.access_token === "string" ? payload.access_token : undefined;

const isCaller = (value: Caller | { refused: string }): value is Caller => !("refused" in value);

export class Connection {
  private readonly channels = new Map<string, Channel>();
  private handling: Promise<void> = Promise.resolve();

  constructor(
    private readonly socket: WebSocket,
    private readonly version: ProtocolVersion,
    private readonly host: ConnectionHost,
  ) {
    socket.on("message", (data: RawData, isBinary: boolean) => {
      // Binary frames carry broadcasts, which the stand-in does not serve.
      if (isBinary) return;
      const text = Array.isArray(data) ? Buffer.concat(data).toString() : data.toString();
      this.handling = this.handling.then(() => this.handle(text));
    });
  }

  joinedChannels(): Channel[] {
    return [...this.channels.values()];
  }

  send(message: PhoenixMessage): void {
    if (this.socket.readyState === this.socket.OPEN) {
      this.socket.send(encodeMessage(message, this.version));
    }
  }

  close(): void {
    this.socket.terminate();
  }

  /** Ends a channel from the service's side, telling the client why. */
  closeChannel(channel: Channel, reason: string): void {
    this.channels.delete(channel.topic);
    const { topic, joinRef } = channel;
    const subTopic = topic.replace(/^realtime:/, "");
    this.send({
      joinRef,
      ref: null,
      topic,
      event: "system",
      payload: { status: "error", extension: "system", message: reason, channel: subTopic },
    });
    this.send({ joinRef, ref: joinRef, topic, event: "phx_close", payload: {} });
  }

  /** The change to the channels whose bindings match it, with those bindings. */
  matchingChannels(change: Change): Array<{ channel: Channel; bindings: Binding[] }> {
    return this.joinedChannels()
      .map((channel) => ({
        channel,
        bindings: channel.bindings.filter((binding) => bindingMatches(binding, change)),
      }))
      .filter(({ bindings }) => bindings.length > 0);
  }

  private async handle(text: string): Promise<void> {
    const message = decodeMessage(text);
    if (!message) {
      this.socket.close(CLOSE_UNREADABLE, "Unreadable message");
      return;
    }
    if (message.topic === PHOENIX_TOPIC) {
      if (message.event === "heartbeat") this.send(reply(message, "ok"));
      return;
    }
    switch (message.event) {
      case "phx_join":
        await this.join(message).catch((error: unknown) =>
          this.send(reply(message, "error", { reason: (error as Error).message })),
        );
        return;
      case "phx_leave":
        this.channels.delete(message.topic);
        this.send(reply(message, "ok"));
        return;
      case "access_token":
        this.renewToken(message);
        return;
      default:
        this.send(
          reply(message, "error", {
            reason: this.channels.has(message.topic)
              ? `The stand-in does not serve "${message.event}"`
              : "unmatched topic",
          }),
        );
    }
  }

  private async join(message: PhoenixMessage): Promise<void> {
    this.channels.delete(message.topic);
    const caller = this.host.callerFor(accessToken(message.payload));
    if (!isCaller(caller)) {
      this.send(reply(message, "error", { reason: caller.refused }));
      return;
    }
    const requests = bindingRequests(message.payload);
    if (typeof requests === "string") {
      this.send(reply(message, "error", { reason: requests }));
      return;
    }
    const bindings = requests.map((request) => ({ ...request, id: this.host.nextBindingId() }));
    for (const binding of bindings) {
      const problem = await this.host.bindingProblem(binding);
      if (problem) {
        this.send(reply(message, "error", { reason: problem }));
        return;
      }
    }
    await this.host.afterEarlierChanges(() => {
      this.channels.set(message.topic, {
        topic: message.topic,
        joinRef: message.joinRef,
        caller,
        bindings,
      });
      this.acceptJoin(message, bindings);
    });
  }

  private acceptJoin(message: PhoenixMessage, bindings: Binding[]): void {
    this.send(
      reply(message, "ok", {
        postgres_changes: bindings.map(({ id, event, schema, table, filter }) => ({
          id,
          event,
          schema,
          table,
          filter,
        })),
      }),
    );
    if (bindings.length === 0) return;
    this.send({
      joinRef: message.joinRef,
      ref: null,
      topic: message.topic,
      event: "system",
      payload: {
        status: "ok",
        extension: "postgres_changes",
        message: "Subscribed to PostgreSQL",
        channel: message.topic.replace(/^realtime:/, ""),
      },
    });
  }

  /** A fresh token for a joined channel; a refused one ends the channel. */
  private renewToken(message: PhoenixMessage): void {
    const channel = this.channels.get(message.topic);
    if (!channel) {
      this.send(reply(message, "error", { reason: "unmatched topic" }));
      return;
    }
    const caller = this.host.callerFor(accessToken(message.payload));
    if (!isCaller(caller)) {
      this.closeChannel(channel, caller.refused);
      return;
    }
    channel.caller = caller;
    this.send(reply(message, "ok"));
  }
}
