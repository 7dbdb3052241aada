// Note sharing's hosted side: "share-note" as the only writer of `note_shares`, who reads a share
// and its note, and whose names `get_share_participants` answers.
import type { SupabaseClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startStandin, type Standin } from "./server";
import { ADA, addAdaAndBob, BOB, PASSWORD, signedInClient } from "./testing/clients";

const CY = "cccccccc-0000-4000-8000-00000000000c";
const NOTE = "00000000-0000-4000-8000-000000000001";
const BOBS_NOTE = "00000000-0000-4000-8000-000000000002";

interface Share {
  note_id: string;
  owner_id: string;
  share_token: string;
  access_mode: string;
  invited_emails: string[];
}

let standin: Standin;
const clients: Record<string, SupabaseClient> = {};

const signedIn = (email: string) => signedInClient(standin, email);

async function shareNote(
  who: string,
  method: "GET" | "POST" | "DELETE",
  body?: Record<string, unknown>,
) {
  const { data } = await clients[who].auth.getSession();
  const query =
    method === "GET" ? `?${new URLSearchParams({ note_id: String(body?.note_id) })}` : "";
  const response = await fetch(`${standin.url}/functions/v1/share-note${query}`, {
    method,
    headers: {
      "Authorization": `Bearer ${data.session?.access_token}`,
      "apikey": standin.anonKey,
      "Content-Type": "application/json",
    },
    body: method === "GET" ? undefined : JSON.stringify(body),
  });
  const answer = (await response.json()) as {
    share?: Share | null;
    not_found_usernames?: string[];
  };
  return { status: response.status, body: answer };
}

beforeAll(async () => {
  standin = await startStandin();
});
afterAll(() => standin.close());

beforeEach(async () => {
  const { control } = standin;
  control.reset();
  addAdaAndBob(standin);
  control.addUser({ id: CY, email: "cy@example.com", password: PASSWORD });
  control.insertRows("user_settings", [
    { user_id: BOB, username: "bob", display_name: "Bob Stone" },
    { user_id: CY, username: "cyrus" },
  ]);
  control.insertRows("notes", [
    { id: NOTE, user_id: ADA, title: "Ada's" },
    { id: BOBS_NOTE, user_id: BOB, title: "Bob's" },
  ]);
  for (const who of ["ada", "bob", "cy"]) clients[who] = await signedIn(`${who}@example.com`);
});

describe("share-note", () => {
  it("answers no share, then creates one only for the invited, then reads it back", async () => {
    expect(await shareNote("ada", "GET", { note_id: NOTE })).toEqual({
      status: 200,
      body: { share: null },
    });
    const created = await shareNote("ada", "POST", { note_id: NOTE, access_mode: "only_invited" });
    expect(created.status).toBe(200);
    expect(created.body.share).toMatchObject({
      note_id: NOTE,
      owner_id: ADA,
      access_mode: "only_invited",
      invited_emails: [],
    });
    expect(created.body.share?.share_token).toMatch(/^[0-9a-f]{32}$/);
    expect(created.body).not.toHaveProperty("not_found_usernames");
    expect((await shareNote("ada", "GET", { note_id: NOTE })).body.share).toEqual(
      created.body.share,
    );
  });

  it("invites addresses and user names in order, names those without an account, keeps the mode", async () => {
    await shareNote("ada", "POST", { note_id: NOTE, access_mode: "anyone_with_link" });
    const invited = await shareNote("ada", "POST", {
      note_id: NOTE,
      emails: [" Dee@Example.com", "bob@example.com"],
      usernames: ["Cyrus", "nobody", "bob"],
    });
    expect(invited.body.share?.invited_emails).toEqual([
      "dee@example.com",
      "bob@example.com",
      "cy@example.com",
    ]);
    expect(invited.body.share?.access_mode).toBe("anyone_with_link");
    expect(invited.body.not_found_usernames).toEqual(["nobody"]);

    const removed = await shareNote("ada", "DELETE", { note_id: NOTE, email: "BOB@example.com" });
    expect(removed.body.share?.invited_emails).toEqual(["dee@example.com", "cy@example.com"]);
  });

  it.each([
    ["GET of another's note", "bob", "GET", { note_id: NOTE }, 404],
    ["POST to another's note", "bob", "POST", { note_id: NOTE }, 404],
    ["an unknown access mode", "ada", "POST", { note_id: NOTE, access_mode: "public" }, 400],
    ["emails that are not texts", "ada", "POST", { note_id: NOTE, emails: [1] }, 400],
    ["no note id", "ada", "POST", {}, 400],
    ["a removal without a share", "ada", "DELETE", { note_id: NOTE, email: "x@y.z" }, 404],
  ] as const)("refuses %s and writes nothing", async (_name, who, method, body, status) => {
    expect((await shareNote(who, method, body)).status).toBe(status);
    expect(standin.control.rows("note_shares")).toEqual([]);
  });

  it("refuses a PUT with 405", async () => {
    const { data } = await clients.ada.auth.getSession();
    const response = await fetch(`${standin.url}/functions/v1/share-note`, {
      method: "PUT",
      headers: { Authorization: `Bearer ${data.session?.access_token}`, apikey: standin.anonKey },
    });
    expect(response.status).toBe(405);
  });
});

describe("reading shares", () => {
  beforeEach(async () => {
    await shareNote("ada", "POST", { note_id: NOTE, emails: ["bob@example.com"] });
  });

  it("lets the owner and an invitee read the share and the note; nobody else", async () => {
    for (const [who, sees] of [
      ["ada", 1],
      ["bob", 1],
      ["cy", 0],
    ] as const) {
      const shares = await clients[who].from("note_shares").select("note_id");
      const notes = await clients[who].from("notes").select("id").eq("id", NOTE);
      expect([who, shares.data?.length, notes.data?.length]).toEqual([who, sees, sees]);
    }
  });

  it("lets no client write a share", async () => {
    const insert = await clients.cy
      .from("note_shares")
      .insert({ note_id: NOTE, owner_id: CY, invited_emails: ["cy@example.com"] });
    expect(insert.error).not.toBeNull();
    await clients.bob
      .from("note_shares")
      .update({ access_mode: "anyone_with_link" })
      .eq("note_id", NOTE);
    expect(standin.control.rows("note_shares")[0].access_mode).toBe("only_invited");
  });
});

describe("get_share_participants", () => {
  it("answers the caller's own address and the addresses on the caller's shares only", async () => {
    await shareNote("ada", "POST", { note_id: NOTE, emails: ["bob@example.com"] });
    const asked = { emails: ["ada@example.com", "BOB@example.com", "cy@example.com", "x@y.z"] };
    const ada = await clients.ada.rpc("get_share_participants", asked);
    expect(ada.data).toEqual([
      { email: "ada@example.com", display_name: null, username: null },
      { email: "bob@example.com", display_name: "Bob Stone", username: "bob" },
    ]);
    const cy = await clients.cy.rpc("get_share_participants", asked);
    expect(cy.data).toEqual([{ email: "cy@example.com", display_name: null, username: "cyrus" }]);
  });
});
