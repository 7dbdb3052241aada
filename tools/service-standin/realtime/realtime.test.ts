// The realtime service through the service client's own realtime code (supabase-js over `ws`),
// plus raw frames where the protocol's edges matter: which changes reach which subscription,
// their payloads, tokens, and the socket's refusals.
import {
  createClient,
  type RealtimeChannel,
  type RealtimePostgresChangesPayload,
  type SupabaseClient,
} from "@supabase/supabase-js";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import WebSocket from "ws";
import type { Standin } from "../server";
import { ADA, AUTHOR, BOB, PASSWORD, reseed, startLibrary, type Library } from "../testing/library";

type Change = RealtimePostgresChangesPayload<Record<string, unknown>>;

interface Subscription {
  channel: RealtimeChannel;
  changes: Change[];
  statuses: string[];
  errors: string[];
}

interface BindingSpec {
  event: "*" | "INSERT" | "UPDATE" | "DELETE";
  table?: string;
  filter?: string;
}

let library: Library;
let standin: Standin;
const clients: SupabaseClient[] = [];

beforeAll(async () => {
  library = await startLibrary();
  standin = library.standin;
  standin.control.sql(
    "SELECT realtime.publish('public.books'); SELECT realtime.publish('public.authors')",
  );
});
afterAll(() => standin.close());
beforeEach(() => reseed(standin));
afterEach(async () => {
  await Promise.all(clients.splice(0).map((client) => client.removeAllChannels()));
});

async function realtimeClient(email?: string): Promise<SupabaseClient> {
  const client = createClient(standin.url, standin.anonKey, {
    auth: { persistSession: false, autoRefreshToken: false, storageKey: `realtime-${email}` },
    realtime: { transport: WebSocket as never },
  });
  clients.push(client);
  if (email) {
    const { error } = await client.auth.signInWithPassword({ email, password: PASSWORD });
    if (error) throw error;
  }
  return client;
}

/** Joins `topic` with one postgres_changes binding per spec, each collecting into `changes`. */
async function subscribe(
  client: SupabaseClient,
  topic: string,
  specs: BindingSpec[],
  { expectJoined = true } = {},
): Promise<Subscription> {
  const subscription: Subscription = {
    channel: client.channel(topic),
    changes: [],
    statuses: [],
    errors: [],
  };
  for (const spec of specs) {
    subscription.channel.on(
      "postgres_changes",
      { schema: "public", table: "books", ...spec } as never,
      (change: Change) => subscription.changes.push(change),
    );
  }
  subscription.channel.subscribe((status, error) => {
    subscription.statuses.push(status);
    if (error) subscription.errors.push(error.message);
  });
  await vi.waitFor(() =>
    expect(subscription.statuses).toContain(expectJoined ? "SUBSCRIBED" : "CHANNEL_ERROR"),
  );
  return subscription;
}

/** Every change committed so far has reached the client: the service has sent it, and a
 *  heartbeat's answer, sent after it on the same socket, has come back. */
async function delivered(client: SupabaseClient): Promise<void> {
  await standin.control.realtimeSettled();
  const answered = new Promise<void>((resolve) =>
    client.realtime.onHeartbeat((status) => {
      if (status === "ok") resolve();
    }),
  );
  await client.realtime.sendHeartbeat();
  await answered;
}

const bookId = (title: string) =>
  standin.control.rows("books").find((row) => row.title === title)?.id as number;

describe("joining", () => {
  it("answers each binding with an id and shows the channel with its user and filters", async () => {
    const ada = await realtimeClient("ada@example.com");
    const { channel } = await subscribe(ada, "books-updates", [
      { event: "*" },
      { event: "INSERT", filter: `user_id=eq.${ADA}` },
    ]);
    const ids = channel.bindings.postgres_changes.map((binding) => binding.id);
    expect(ids).toHaveLength(2);
    expect(new Set(ids).size).toBe(2);
    expect(standin.control.realtimeChannels()).toEqual([
      {
        topic: "realtime:books-updates",
        userId: ADA,
        bindings: [
          { id: ids[0], event: "*", schema: "public", table: "books", filter: undefined },
          {
            id: ids[1],
            event: "INSERT",
            schema: "public",
            table: "books",
            filter: `user_id=eq.${ADA}`,
          },
        ],
      },
    ]);
  });

  it.each([
    ["an unpublished table", { event: "*", table: "nothing_here" }, "does not report its changes"],
    ["an unknown column", { event: "*", filter: "colour=eq.red" }, "colour=eq.red"],
    ["an uncastable value", { event: "*", filter: "pages=eq.many" }, "invalid input syntax"],
    ["an unknown operator", { event: "*", filter: "pages=like.1" }, "unknown operator"],
    ["a filter without a table", { event: "*", table: "*", filter: "pages=eq.1" }, "needs a table"],
  ] as const)("refuses %s with the reason", async (_, spec, reason) => {
    const ada = await realtimeClient("ada@example.com");
    const { errors } = await subscribe(ada, "refused", [spec], { expectJoined: false });
    expect(errors[0]).toContain(reason);
    expect(standin.control.realtimeChannels()).toEqual([]);
  });

  it("leaving removes the channel", async () => {
    const ada = await realtimeClient("ada@example.com");
    const { channel } = await subscribe(ada, "books-updates", [{ event: "*" }]);
    await ada.removeChannel(channel);
    await vi.waitFor(() => expect(standin.control.realtimeChannels()).toEqual([]));
  });
});

describe("changes", () => {
  it("carry the new row, the old key only, typed columns and a commit time", async () => {
    const ada = await realtimeClient("ada@example.com");
    const { changes } = await subscribe(ada, "books-updates", [{ event: "*" }]);
    const { data } = await ada
      .from("books")
      .insert({ title: "Fresh", pages: 12, author_id: AUTHOR.lovelace })
      .select()
      .single();
    await ada.from("books").update({ pages: 13 }).eq("id", data.id);
    await ada.from("books").delete().eq("id", data.id);
    await delivered(ada);
    expect(changes.map((change) => change.eventType)).toEqual(["INSERT", "UPDATE", "DELETE"]);
    const [insert, update, remove] = changes;
    expect(insert).toMatchObject({ schema: "public", table: "books", errors: null, old: {} });
    expect(insert.new).toEqual(data);
    expect(update.new).toEqual({ ...data, pages: 13 });
    expect(update.old).toEqual({ id: data.id });
    expect(remove.new).toEqual({});
    expect(remove.old).toEqual({ id: data.id });
    expect(Date.parse(insert.commit_timestamp)).toBeGreaterThan(Date.now() - 60_000);
    expect(insert.commit_timestamp).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  });

  it("reach only subscribers whose policies let them read the row", async () => {
    const ada = await realtimeClient("ada@example.com");
    const bob = await realtimeClient("bob@example.com");
    const anonymous = await realtimeClient();
    const seen = {
      ada: await subscribe(ada, "books", [{ event: "*" }]),
      bob: await subscribe(bob, "books", [{ event: "*" }]),
      anonymous: await subscribe(anonymous, "books", [{ event: "*" }]),
    };
    await ada.from("books").insert({ title: "Ada's secret", pages: 1 });
    await ada.from("books").update({ pages: 2 }).eq("title", "Ada's secret");
    await bob.from("books").insert({ title: "Bob's own", pages: 3 });
    await Promise.all([ada, bob, anonymous].map(delivered));
    const titles = (changes: Change[]) =>
      changes.map(
        (change) => `${change.eventType} ${String((change.new as { title?: string }).title)}`,
      );
    expect(titles(seen.ada.changes)).toEqual(["INSERT Ada's secret", "UPDATE Ada's secret"]);
    expect(titles(seen.bob.changes)).toEqual(["INSERT Bob's own"]);
    expect(seen.anonymous.changes).toEqual([]);
  });

  it("a DELETE, key only, reaches every subscriber whose role may read the table", async () => {
    const bob = await realtimeClient("bob@example.com");
    const { changes } = await subscribe(bob, "books", [
      { event: "DELETE", filter: `user_id=eq.${BOB}` },
    ]);
    const id = bookId("Orphan");
    standin.control.sql("DELETE FROM public.books WHERE id = $1", [id]);
    await vi.waitFor(() => expect(changes).toHaveLength(1));
    expect(changes[0].old).toEqual({ id });
  });

  it.each([
    ["eq on an id", `user_id=eq.${ADA}`, ["five", "seven", "fifty"]],
    ["eq", "pages=eq.7", ["seven"]],
    ["neq", "pages=neq.7", ["five", "fifty"]],
    ["gt (numbers, not texts)", "pages=gt.7", ["fifty"]],
    ["lte", "pages=lte.7", ["five", "seven"]],
    ["in", 'title=in.(five,"fifty")', ["five", "fifty"]],
  ])("a filter with %s passes only matching rows", async (_, filter, titles) => {
    const ada = await realtimeClient("ada@example.com");
    const { changes } = await subscribe(ada, "books", [{ event: "INSERT", filter }]);
    standin.control.insertRows("books", [
      { user_id: ADA, title: "five", pages: 5 },
      { user_id: ADA, title: "seven", pages: 7 },
      { user_id: ADA, title: "fifty", pages: 50 },
    ]);
    await delivered(ada);
    expect(changes.map((change) => (change.new as { title: string }).title)).toEqual(titles);
  });

  it("match the binding's event and table, once per channel with every matching binding", async () => {
    const ada = await realtimeClient("ada@example.com");
    const channel = ada.channel("mixed");
    const calls: string[] = [];
    const listen = (name: string, filter: Record<string, string>) =>
      channel.on("postgres_changes", { schema: "public", ...filter } as never, (change: Change) =>
        calls.push(`${name}:${change.eventType}:${change.table}`),
      );
    listen("all", { event: "*", table: "*" });
    listen("book-updates", { event: "UPDATE", table: "books" });
    listen("author-inserts", { event: "INSERT", table: "authors" });
    const statuses: string[] = [];
    channel.subscribe((status) => statuses.push(status));
    await vi.waitFor(() => expect(statuses).toContain("SUBSCRIBED"));
    await ada.from("books").update({ pages: 61 }).eq("title", "Notes on the Engine");
    await ada.from("authors").update({ born: 1816 }).eq("id", AUTHOR.lovelace);
    await delivered(ada);
    expect(calls).toEqual(["all:UPDATE:books", "book-updates:UPDATE:books", "all:UPDATE:authors"]);
  });

  it("a rolled-back write sends nothing; a control write is another client's change", async () => {
    const ada = await realtimeClient("ada@example.com");
    const { changes } = await subscribe(ada, "books", [{ event: "*" }]);
    expect(() =>
      standin.control.sql(
        "INSERT INTO public.books (user_id, title) VALUES ($1, 'Lost'), ($1, NULL)",
        [ADA],
      ),
    ).toThrow(/null value/);
    standin.control.insertRows("books", [{ user_id: ADA, title: "From elsewhere" }]);
    await delivered(ada);
    expect(changes.map((change) => (change.new as { title: string }).title)).toEqual([
      "From elsewhere",
    ]);
  });

  it("a reset drops changes not yet sent", async () => {
    const ada = await realtimeClient("ada@example.com");
    const { changes } = await subscribe(ada, "books", [{ event: "DELETE" }]);
    standin.control.sql("DELETE FROM public.books");
    reseed(standin);
    await delivered(ada);
    expect(changes).toEqual([]);
  });
});

describe("tokens", () => {
  it("a renewed token keeps the channel; a refused one closes it with the reason", async () => {
    const ada = await realtimeClient("ada@example.com");
    const subscription = await subscribe(ada, "books", [{ event: "*" }]);
    const { data } = await ada.auth.refreshSession();
    await ada.realtime.setAuth(data.session?.access_token ?? "");
    await ada.from("books").insert({ title: "After renewal" });
    await vi.waitFor(() => expect(subscription.changes).toHaveLength(1));
    const system: unknown[] = [];
    subscription.channel.on("system", {}, (payload) => system.push(payload));
    await ada.realtime.setAuth("not.a.token");
    await vi.waitFor(() => expect(subscription.statuses).toContain("CLOSED"));
    expect(system).toContainEqual(
      expect.objectContaining({ status: "error", message: "Invalid token" }),
    );
    expect(standin.control.realtimeChannels()).toEqual([]);
  });

  it("an expired token ends the channel at the next change instead of delivering it", async () => {
    const ada = await realtimeClient("ada@example.com");
    const subscription = await subscribe(ada, "books", [{ event: "*" }]);
    standin.control.shiftClock(7200);
    standin.control.insertRows("books", [{ user_id: ADA, title: "Too late" }]);
    await vi.waitFor(() => expect(subscription.statuses).toContain("CLOSED"));
    expect(subscription.changes).toEqual([]);
  });

  it("a join with an expired token is refused", async () => {
    const ada = await realtimeClient("ada@example.com");
    standin.control.shiftClock(7200);
    const { errors } = await subscribe(ada, "books", [{ event: "*" }], { expectJoined: false });
    expect(errors[0]).toContain("Token has expired");
  });
});

describe("the socket", () => {
  /** A raw socket of protocol 2.0.0 and the messages it receives. */
  async function rawSocket(query = `apikey=${standin.anonKey}&vsn=2.0.0`) {
    const socket = new WebSocket(
      `${standin.url.replace("http", "ws")}/realtime/v1/websocket?${query}`,
    );
    const received: unknown[] = [];
    socket.on("message", (data) => received.push(JSON.parse(String(data))));
    await new Promise((resolve, reject) => {
      socket.once("open", resolve);
      socket.once("error", reject);
    });
    return { socket, received };
  }

  it("refuses a connection without the public key", async () => {
    await expect(rawSocket("apikey=wrong&vsn=2.0.0")).rejects.toThrow(/401/);
  });

  it("answers heartbeats and pushes to unjoined topics, in the frame form of the version", async () => {
    const { socket, received } = await rawSocket();
    socket.send(JSON.stringify([null, "1", "phoenix", "heartbeat", {}]));
    socket.send(JSON.stringify([null, "2", "realtime:nowhere", "broadcast", {}]));
    await vi.waitFor(() => expect(received).toHaveLength(2));
    expect(received).toEqual([
      [null, "1", "phoenix", "phx_reply", { status: "ok", response: {} }],
      [
        null,
        "2",
        "realtime:nowhere",
        "phx_reply",
        { status: "error", response: { reason: "unmatched topic" } },
      ],
    ]);
    socket.close();
    const old = await rawSocket(`apikey=${standin.anonKey}&vsn=1.0.0`);
    old.socket.send(
      JSON.stringify({ topic: "phoenix", event: "heartbeat", payload: {}, ref: "9" }),
    );
    await vi.waitFor(() => expect(old.received).toHaveLength(1));
    expect(old.received[0]).toEqual({
      join_ref: null,
      ref: "9",
      topic: "phoenix",
      event: "phx_reply",
      payload: { status: "ok", response: {} },
    });
    old.socket.close();
  });

  it("closes a socket that sends a frame which is no message", async () => {
    const { socket } = await rawSocket();
    const closed = new Promise<number>((resolve) => socket.once("close", resolve));
    socket.send("{not json");
    expect(await closed).toBe(1007);
  });
});
