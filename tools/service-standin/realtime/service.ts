// The realtime service (/realtime/v1/websocket): Phoenix channels as the service client speaks
// them, serving postgres_changes. Published tables report their committed changes through a
// notification channel; the service takes them in commit order and sends each to the channels
// whose bindings match and whose caller the database lets see it.
import type { IncomingMessage } from "node:http";
import type { Duplex } from "node:stream";
import { WebSocketServer } from "ws";
import type { Caller } from "../identity";
import { checkAccessToken } from "../identity";
import type { StandinState } from "../state";
import {
  changeData,
  receivingBindingIds,
  subscriptionProblem,
  takeChange,
  type Binding,
  type Change,
} from "./changes";
import { Connection, type Channel, type ConnectionHost } from "./connection";
import type { ProtocolVersion } from "./messages";

export const REALTIME_PATH = "/realtime/v1/websocket";
const NOTIFY_CHANNEL = "standin_realtime";
const SETTLE_PREFIX = "settle:";

/** A joined channel as the control shows it. */
export interface RealtimeChannelInfo {
  topic: string;
  /** The signed-in user the channel's token names; null for the public key. */
  userId: string | null;
  bindings: Array<Pick<Binding, "id" | "event" | "schema" | "table" | "filter">>;
}

const TOKEN_PROBLEMS = {
  malformed: "Invalid token",
  signature: "Invalid token",
  expired: "Token has expired",
} as const;

export class RealtimeService implements ConnectionHost {
  private readonly sockets = new WebSocketServer({ noServer: true });
  private readonly connections = new Set<Connection>();
  private listener: { stop: () => Promise<void> } | undefined;
  private queue: Promise<void> = Promise.resolve();
  /** Bumped by a reset: a change taken before it is not sent after it. */
  private generation = 0;
  private bindingIds = 0;
  private settleIds = 0;
  private readonly settling = new Map<string, () => void>();

  constructor(private readonly state: StandinState) {}

  /** Listens for the database's changes; those recorded before the start are dropped. */
  async start(): Promise<void> {
    await this.state.db.admin("DELETE FROM realtime.changes");
    this.listener = await this.state.db.listen(NOTIFY_CHANNEL, (payload) => {
      // A change the service cannot read any more (its database is closing) is passed over.
      this.queue = this.queue.then(() => this.process(payload)).catch(() => undefined);
    });
  }

  async stop(): Promise<void> {
    for (const connection of this.connections) connection.close();
    await this.listener?.stop();
  }

  /** Takes over an HTTP upgrade to the service's path; a missing or wrong public key is 401. */
  upgrade(message: IncomingMessage, socket: Duplex, head: Buffer, url: URL): void {
    if (url.searchParams.get("apikey") !== this.state.anonKey) {
      socket.end("HTTP/1.1 401 Unauthorized\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
      return;
    }
    const version: ProtocolVersion = url.searchParams.get("vsn") === "1.0.0" ? "1.0.0" : "2.0.0";
    this.sockets.handleUpgrade(message, socket, head, (webSocket) => {
      const connection = new Connection(webSocket, version, this);
      this.connections.add(connection);
      webSocket.on("close", () => this.connections.delete(connection));
    });
  }

  /** Drops the changes not yet sent; joined channels stay. */
  reset(): void {
    this.generation += 1;
    this.state.db.adminSync("DELETE FROM realtime.changes");
  }

  /** Resolves once every change committed before the call has been sent (or dropped). */
  settled(): Promise<void> {
    return this.afterEarlierChanges(() => undefined);
  }

  /** Runs `action` once every change committed before the call has been sent, before any later
   *  one is: a channel registered so receives exactly the changes committed after its join. */
  async afterEarlierChanges(action: () => void): Promise<void> {
    const marker = `${SETTLE_PREFIX}${++this.settleIds}`;
    const done = new Promise<void>((resolve) =>
      this.settling.set(marker, () => {
        action();
        resolve();
      }),
    );
    await this.state.db.admin("SELECT pg_notify($1, $2)", [NOTIFY_CHANNEL, marker]);
    await done;
  }

  /** Lets the answer of a request wait until the changes it committed have gone out, so that a
   *  client that waits for its answers sees each change judged against the rows as that request
   *  left them. Costs nothing for a read or while no channel is joined. */
  async beforeAnswer(method: string): Promise<void> {
    if (method === "GET" || method === "HEAD") return;
    const joined = [...this.connections].some((connection) => connection.joinedChannels().length);
    if (joined) await this.settled();
  }

  channels(): RealtimeChannelInfo[] {
    return [...this.connections].flatMap((connection) =>
      connection.joinedChannels().map((channel) => ({
        topic: channel.topic,
        userId: channel.caller.role === "authenticated" ? channel.caller.claims.sub : null,
        bindings: channel.bindings.map(({ id, event, schema, table, filter }) => ({
          id,
          event,
          schema,
          table,
          filter,
        })),
      })),
    );
  }

  callerFor(token: string | undefined): Caller | { refused: string } {
    if (token === undefined || token === this.state.anonKey) return { role: "anon" };
    const check = checkAccessToken(this.state, token);
    return check.ok
      ? { role: "authenticated", claims: check.claims }
      : { refused: TOKEN_PROBLEMS[check.reason] };
  }

  expired(caller: Caller): boolean {
    return caller.role === "authenticated" && caller.claims.exp <= this.state.clock.nowSeconds();
  }

  nextBindingId(): number {
    return ++this.bindingIds;
  }

  bindingProblem(binding: Binding): Promise<string | null> {
    return subscriptionProblem(this.state.db, binding);
  }

  private async process(payload: string): Promise<void> {
    if (payload.startsWith(SETTLE_PREFIX)) {
      this.settling.get(payload)?.();
      this.settling.delete(payload);
      return;
    }
    const generation = this.generation;
    const change = await takeChange(this.state.db, payload).catch(() => null);
    if (!change) return;
    const deliveries = await Promise.all(
      [...this.connections].flatMap((connection) =>
        connection.matchingChannels(change).map(async ({ channel, bindings }) => ({
          connection,
          channel,
          ids: await this.receivingIds(connection, channel, bindings, change),
        })),
      ),
    );
    if (generation !== this.generation) return;
    const data = changeData(change);
    for (const { connection, channel, ids } of deliveries) {
      if (ids.length === 0) continue;
      connection.send({
        joinRef: channel.joinRef,
        ref: null,
        topic: channel.topic,
        event: "postgres_changes",
        payload: { ids, data },
      });
    }
  }

  private async receivingIds(
    connection: Connection,
    channel: Channel,
    bindings: Binding[],
    change: Change,
  ): Promise<number[]> {
    if (this.expired(channel.caller)) {
      connection.closeChannel(channel, TOKEN_PROBLEMS.expired);
      return [];
    }
    return receivingBindingIds(this.state.db, change, channel.caller, bindings);
  }
}
