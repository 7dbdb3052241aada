// The account tables and functions as two signed-in users reach them through supabase-js: API keys
// whose full text only the create answer holds, a webhook secret that is written but never read,
// speaker profiles with one primary, feedback screenshots and tickets, and referral answers.
import { createHash } from "node:crypto";
import { createClient, type SupabaseClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startStandin, type Standin } from "./server";
import { ADA, addAdaAndBob, BOB, signedInClient } from "./testing/clients";

const KEY_COLUMNS =
  "id, user_id, name, key_prefix, last_four, created_at, last_used_at, revoked_at";
const WEBHOOK_COLUMNS =
  "id, user_id, url, has_secret, events, enabled, created_at, last_delivery_at, last_delivery_status";
const PNG = Buffer.from("89504e470d0a1a0a0000000d49484452", "hex");

let standin: Standin;
let ada: SupabaseClient;
let bob: SupabaseClient;

const signedIn = (email: string) => signedInClient(standin, email);

beforeAll(async () => {
  standin = await startStandin();
});
afterAll(() => standin?.close());
beforeEach(async () => {
  standin.control.reset();
  addAdaAndBob(standin);
  [ada, bob] = await Promise.all([signedIn("ada@example.com"), signedIn("bob@example.com")]);
});

const sha256 = (text: string) => createHash("sha256").update(text).digest("hex");

interface CreatedKey {
  id: string;
  name: string;
  key: string;
  prefix: string;
  last_four: string;
  created_at: string;
}

async function createKey(client: SupabaseClient, name: string): Promise<CreatedKey> {
  const { data, error } = await client.rpc("create_api_key", { p_name: name });
  if (error) throw new Error(`${error.code}: ${error.message}`);
  return (data as CreatedKey[])[0];
}

/** Stored key rows of a user, as the service holds them. */
function seedKeys(userId: string, count: number, revoked = false) {
  standin.control.insertRows(
    "api_keys",
    Array.from({ length: count }, (_, index) => ({
      user_id: userId,
      name: `Seeded ${index}`,
      key_prefix: "vk_live_",
      key_hash: sha256(`${userId}-${index}-${revoked}`),
      last_four: String(1000 + index),
      revoked_at: revoked ? new Date().toISOString() : null,
    })),
  );
}

describe("api_keys", () => {
  it("hold the full key only in the create answer: the table keeps its hash, no read shows either", async () => {
    const created = await createKey(ada, "  Production CLI  ");
    expect(created.name).toBe("Production CLI");
    expect(created.prefix).toBe("vk_live_");
    expect(created.key).toMatch(/^vk_live_[0-9a-f]{64}$/);
    expect(created.last_four).toBe(created.key.slice(-4));

    const [stored] = standin.control.rows("api_keys");
    expect(stored).toMatchObject({
      id: created.id,
      user_id: ADA,
      key_prefix: "vk_live_",
      key_hash: sha256(created.key),
      last_four: created.last_four,
    });
    expect(JSON.stringify(stored)).not.toContain(created.key);

    const listed = await ada.from("api_keys").select(KEY_COLUMNS);
    expect(listed.error).toBeNull();
    expect(listed.data).toHaveLength(1);
    expect(JSON.stringify(listed.data)).not.toContain(created.key.slice("vk_live_".length));
    for (const select of ["*", "key_hash", "id, key_hash"]) {
      const attempt = await ada.from("api_keys").select(select);
      expect([select, attempt.error?.code]).toEqual([select, "42501"]);
    }
    const revoked = await ada
      .from("api_keys")
      .update({ revoked_at: new Date().toISOString() })
      .eq("id", created.id)
      .select("id, key_prefix, last_four");
    expect(JSON.stringify(revoked)).not.toContain(created.key.slice("vk_live_".length));
    const hashThroughUpdate = await ada
      .from("api_keys")
      .update({ revoked_at: new Date().toISOString() })
      .eq("id", created.id)
      .select("key_hash");
    expect(hashThroughUpdate.error?.code).toBe("42501");
  });

  it("make a different key each time", async () => {
    const [first, second] = [await createKey(ada, "One"), await createKey(ada, "Two")];
    expect(first.key).not.toBe(second.key);
    expect(new Set(standin.control.rows("api_keys").map((row) => row.key_hash)).size).toBe(2);
  });

  it.each([
    ["blanks only", "   ", "22023"],
    ["81 characters", "x".repeat(81), "22023"],
    ["80 characters", ` ${"x".repeat(80)} `, null],
  ])("take a name of %s: %s", async (_, name, code) => {
    const { error } = await ada.rpc("create_api_key", { p_name: name });
    expect(error?.code ?? null).toBe(code);
  });

  it("refuse a 26th active key with 53400; revoked keys do not count, and a revocation frees a place", async () => {
    seedKeys(ADA, 5, true);
    seedKeys(ADA, 25);
    const refused = await ada.rpc("create_api_key", { p_name: "One too many" });
    expect(refused.error?.code).toBe("53400");
    expect(await createKey(bob, "Bob's first")).toMatchObject({ name: "Bob's first" });

    const [active] = standin.control
      .rows("api_keys")
      .filter((row) => row.user_id === ADA && row.revoked_at === null);
    const update = await ada
      .from("api_keys")
      .update({ revoked_at: new Date().toISOString() })
      .eq("id", active.id as string)
      .select("id");
    expect(update.data).toEqual([{ id: active.id }]);
    expect(await createKey(ada, "Now it fits")).toMatchObject({ name: "Now it fits" });
  });

  it("are refused to a caller without a session", async () => {
    const anonymous = createClient(standin.url, standin.anonKey, {
      auth: { persistSession: false, autoRefreshToken: false },
    });
    expect((await anonymous.rpc("create_api_key", { p_name: "x" })).error?.code).toBe("42501");
    expect((await anonymous.from("api_keys").select("id")).error?.code).toBe("42501");
  });

  it("let another user neither list, revoke nor un-revoke a key", async () => {
    const active = await createKey(ada, "Active");
    const revoked = await createKey(ada, "Revoked");
    await ada.from("api_keys").update({ revoked_at: "2020-01-01T00:00:00Z" }).eq("id", revoked.id);
    const before = standin.control.rows("api_keys");

    expect((await bob.from("api_keys").select(KEY_COLUMNS)).data).toEqual([]);
    const bobRevokes = await bob
      .from("api_keys")
      .update({ revoked_at: new Date().toISOString() })
      .eq("id", active.id)
      .select("id");
    expect(bobRevokes.data).toEqual([]);
    const bobRestores = await bob
      .from("api_keys")
      .update({ revoked_at: null })
      .eq("id", revoked.id)
      .select("id");
    expect(bobRestores.data).toEqual([]);
    expect(standin.control.rows("api_keys")).toEqual(before);
  });

  it("let the owner only revoke, once, at the service's time", async () => {
    const key = await createKey(ada, "Mine");
    const revoke = await ada
      .from("api_keys")
      .update({ revoked_at: "2999-01-01T00:00:00Z" })
      .eq("id", key.id)
      .select("revoked_at");
    expect(revoke.error).toBeNull();
    const revokedAt = Date.parse((revoke.data as Array<{ revoked_at: string }>)[0].revoked_at);
    expect(Math.abs(revokedAt - Date.now())).toBeLessThan(60_000);

    const again = await ada
      .from("api_keys")
      .update({ revoked_at: new Date().toISOString() })
      .eq("id", key.id)
      .select("id");
    expect(again.data).toEqual([]);
    const restore = await ada
      .from("api_keys")
      .update({ revoked_at: null })
      .eq("id", key.id)
      .select("id");
    expect(restore.data).toEqual([]);
    expect(
      (await ada.from("api_keys").update({ name: "Renamed" }).eq("id", key.id)).error?.code,
    ).toBe("42501");
    expect((await ada.from("api_keys").delete().eq("id", key.id)).error?.code).toBe("42501");
    const direct = await ada.from("api_keys").insert({
      name: "Made up",
      key_prefix: "vk_live_",
      key_hash: sha256("made up"),
      last_four: "abcd",
    });
    expect(direct.error?.code).toBe("42501");
    expect(standin.control.rows("api_keys")).toHaveLength(1);
  });
});

describe("webhook_endpoints", () => {
  async function insertEndpoint(client: SupabaseClient, userId: string, secret: string | null) {
    return client
      .from("webhook_endpoints")
      .insert({
        user_id: userId,
        url: "https://hooks.example.com/webhooks/velka",
        secret,
        events: ["note.created", "note.ready"],
        enabled: true,
      })
      .select(WEBHOOK_COLUMNS)
      .single();
  }

  it("store a secret that no read gives back, with has_secret telling that it is set", async () => {
    const secret = "whsec-topsecret-value";
    const created = await insertEndpoint(ada, ADA, secret);
    expect(created.error).toBeNull();
    expect(created.data).toMatchObject({
      has_secret: true,
      events: ["note.created", "note.ready"],
    });
    expect(JSON.stringify(created.data)).not.toContain(secret);
    expect(standin.control.rows("webhook_endpoints")[0].secret).toBe(secret);

    for (const select of ["secret", "*", "id, secret"]) {
      const attempt = await ada.from("webhook_endpoints").select(select);
      expect([select, attempt.error?.code]).toEqual([select, "42501"]);
    }
    const throughUpdate = await ada
      .from("webhook_endpoints")
      .update({ enabled: false })
      .eq("id", created.data!.id)
      .select("secret");
    expect(throughUpdate.error?.code).toBe("42501");
  });

  it("keep the secret through an update that leaves it out, and drop it when set to null", async () => {
    const { data } = await insertEndpoint(ada, ADA, "keep-me");
    const kept = await ada
      .from("webhook_endpoints")
      .update({ url: "HTTPS://other.example.com/hook", events: ["note.failed"], enabled: false })
      .eq("id", data!.id)
      .select(WEBHOOK_COLUMNS)
      .single();
    expect(kept.data).toMatchObject({ has_secret: true, enabled: false, events: ["note.failed"] });
    expect(standin.control.rows("webhook_endpoints")[0].secret).toBe("keep-me");
    const dropped = await ada
      .from("webhook_endpoints")
      .update({ secret: null })
      .eq("id", data!.id)
      .select("has_secret")
      .single();
    expect(dropped.data).toEqual({ has_secret: false });
  });

  it("allow one endpoint per user (23505)", async () => {
    expect((await insertEndpoint(ada, ADA, null)).error).toBeNull();
    expect((await insertEndpoint(ada, ADA, null)).error?.code).toBe("23505");
    expect((await insertEndpoint(bob, BOB, null)).error).toBeNull();
  });

  it.each([
    ["HTTPS://hooks.example.com", [], null],
    ["http://hooks.example.com", [], "23514"],
    ["xhttps://hooks.example.com", [], "23514"],
    ["https://hooks.example.com", ["note.deleted"], "23514"],
    ["https://hooks.example.com", ["speaker_labels.updated", "note.created"], null],
  ])("check the address %s and the events %j", async (url, events, code) => {
    const { error } = await ada.from("webhook_endpoints").insert({ user_id: ADA, url, events });
    expect(error?.code ?? null).toBe(code);
  });

  it("refuse an empty secret", async () => {
    expect((await insertEndpoint(ada, ADA, "")).error?.code).toBe("23514");
  });

  it("keep one user's endpoint from another", async () => {
    const { data } = await insertEndpoint(ada, ADA, "s");
    expect((await insertEndpoint(bob, ADA, null)).error?.code).toBe("42501");
    expect((await bob.from("webhook_endpoints").select("id")).data).toEqual([]);
    const update = await bob
      .from("webhook_endpoints")
      .update({ url: "https://evil.example.com" })
      .eq("id", data!.id)
      .select("id");
    expect(update.data).toEqual([]);
    const removal = await bob.from("webhook_endpoints").delete().eq("id", data!.id).select("id");
    expect(removal.data).toEqual([]);
    expect(standin.control.rows("webhook_endpoints")).toHaveLength(1);
  });
});

describe("speaker_profiles", () => {
  function seedProfiles() {
    return standin.control.insertRows("speaker_profiles", [
      { user_id: ADA, display_name: "Ada", is_primary: true, match_count: 4 },
      { user_id: ADA, display_name: "Charles", match_count: 2 },
      { user_id: BOB, display_name: "Bob", is_primary: true },
    ]);
  }

  it("allow one primary per user", async () => {
    const [, charles] = seedProfiles();
    const second = await ada
      .from("speaker_profiles")
      .update({ is_primary: true })
      .eq("id", charles.id as string);
    expect(second.error?.code).toBe("23505");
    await ada.from("speaker_profiles").update({ is_primary: false }).eq("is_primary", true);
    const moved = await ada
      .from("speaker_profiles")
      .update({ is_primary: true })
      .eq("id", charles.id as string);
    expect(moved.error).toBeNull();
  });

  it("let users change only the name and the two flags of their own profiles", async () => {
    const [adaProfile, , bobProfile] = seedProfiles();
    const renamed = await ada
      .from("speaker_profiles")
      .update({ display_name: "Ada L.", is_active: false, is_primary: false })
      .eq("id", adaProfile.id as string)
      .select("display_name, is_active, is_primary, updated_at")
      .single();
    expect(renamed.data).toMatchObject({
      display_name: "Ada L.",
      is_active: false,
      is_primary: false,
    });
    expect(Date.parse(renamed.data!.updated_at)).toBeGreaterThan(
      Date.parse(String(adaProfile.updated_at)),
    );

    const refused = [
      ada
        .from("speaker_profiles")
        .update({ match_count: 99 })
        .eq("id", adaProfile.id as string),
      ada.from("speaker_profiles").insert({ user_id: ADA, display_name: "New" }),
      ada
        .from("speaker_profiles")
        .delete()
        .eq("id", adaProfile.id as string),
    ];
    for (const attempt of await Promise.all(refused)) expect(attempt.error?.code).toBe("42501");
    const bobs = await ada
      .from("speaker_profiles")
      .update({ display_name: "Mine now" })
      .eq("id", bobProfile.id as string)
      .select("id");
    expect(bobs.data).toEqual([]);
    expect(
      (await ada.from("speaker_profiles").select("display_name").order("display_name")).data,
    ).toEqual([{ display_name: "Ada L." }, { display_name: "Charles" }]);
  });
});

describe("feedback", () => {
  const upload = (client: SupabaseClient, path: string, type = "image/png", upsert = false) =>
    client.storage
      .from("feedback-screenshots")
      .upload(path, new Blob([PNG], { type }), { contentType: type, upsert });

  it("stores images under the uploader's own folder only, never replaced or removed", async () => {
    expect((await upload(ada, `${ADA}/1_0.png`)).error).toBeNull();
    expect((await upload(ada, `${BOB}/1_0.png`)).error).not.toBeNull();
    expect((await upload(ada, `${ADA}/1_0.png`)).error).not.toBeNull();
    expect((await upload(ada, `${ADA}/1_0.png`, "image/png", true)).error).not.toBeNull();
    expect((await upload(ada, `${ADA}/1_1.txt`, "text/plain")).error).not.toBeNull();
    const removal = await ada.storage.from("feedback-screenshots").remove([`${ADA}/1_0.png`]);
    expect(removal.data).toEqual([]);
    const stored = standin.control.objects("feedback-screenshots");
    expect(stored.map((object) => [object.name, object.owner, object.sha256])).toEqual([
      [`${ADA}/1_0.png`, ADA, createHash("sha256").update(PNG).digest("hex")],
    ]);
  });

  it("refuses a screenshot over 10 MiB", async () => {
    const big = new Blob([Buffer.alloc(10 * 1024 * 1024 + 1)], { type: "image/png" });
    const { error } = await ada.storage.from("feedback-screenshots").upload(`${ADA}/big.png`, big);
    expect(error).not.toBeNull();
    expect(standin.control.objects("feedback-screenshots")).toEqual([]);
  });

  it("makes a ticket the sender alone reads, naming only screenshots the sender uploaded", async () => {
    await upload(ada, `${ADA}/1_0.png`);
    await upload(bob, `${BOB}/1_0.png`);
    const body = { category: "bug", subject: "Crash", message: "It crashed." };

    const foreign = await ada.functions.invoke("submit-feedback", {
      body: { ...body, screenshotPaths: [`${ADA}/1_0.png`, `${BOB}/1_0.png`] },
    });
    expect(foreign.error).not.toBeNull();
    const missing = await ada.functions.invoke("submit-feedback", {
      body: { ...body, screenshotPaths: [`${ADA}/none.png`] },
    });
    expect(missing.error).not.toBeNull();
    expect(standin.control.rows("support_tickets")).toEqual([]);

    const sent = await ada.functions.invoke("submit-feedback", {
      body: { ...body, screenshotPaths: [`${ADA}/1_0.png`] },
    });
    expect(sent.error).toBeNull();
    const tickets = await ada.from("support_tickets").select("*");
    expect(tickets.data).toEqual([
      expect.objectContaining({
        id: sent.data.ticketId,
        user_id: ADA,
        category: "bug",
        status: "open",
        subject: "Crash",
        message: "It crashed.",
        screenshot_paths: [`${ADA}/1_0.png`],
      }),
    ]);
    expect((await bob.from("support_tickets").select("*")).data).toEqual([]);
  });

  it.each([
    ["an unknown category", { category: "praise" }],
    ["a blank subject", { subject: "  " }],
    ["a subject over 120 characters", { subject: "s".repeat(121) }],
    ["a message over 2000 characters", { message: "m".repeat(2001) }],
    ["four screenshots", { screenshotPaths: ["a", "b", "c", "d"] }],
  ])("refuses %s", async (_, change) => {
    const body = { category: "help", subject: "Hi", message: "Help", ...change };
    const { error } = await ada.functions.invoke("submit-feedback", { body });
    expect(error).not.toBeNull();
    expect(standin.control.rows("support_tickets")).toEqual([]);
  });

  it("lets no user write a ticket directly", async () => {
    const attempt = await ada
      .from("support_tickets")
      .insert({ user_id: ADA, category: "bug", subject: "x", message: "y" });
    expect(attempt.error?.code).toBe("42501");
  });
});

describe("referral-code", () => {
  it("answers the link and credit the control set, and none for another user", async () => {
    standin.control.setReferral(ADA, {
      link: "https://example.com/r/ada",
      pendingCents: 250,
      availableCents: 1500,
    });
    expect((await ada.functions.invoke("referral-code")).data).toEqual({
      link: "https://example.com/r/ada",
      pending_cents: 250,
      available_cents: 1500,
    });
    expect((await bob.functions.invoke("referral-code")).data).toEqual({
      link: null,
      pending_cents: 0,
      available_cents: 0,
    });
  });
});
