import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Standin } from "../../../tools/service-standin";
import {
  PASSWORD,
  resetWithUser,
  signInPageClient,
  startPageStandin,
  stopPageStandin,
} from "../../platform/service/page-standin";

const NOTE = "00000000-0000-4000-8000-000000000001";
const OTHER_NOTE = "00000000-0000-4000-8000-000000000002";

let standin: Standin;
let ada: string;

beforeAll(async () => {
  standin = await startPageStandin();
});
afterAll(() => stopPageStandin(standin));

beforeEach(() => {
  ada = resetWithUser(standin);
  const bob = standin.control.addUser({ email: "bob@example.com", password: PASSWORD }).id;
  standin.control.insertRows("user_settings", [
    { user_id: bob, username: "bob", display_name: "Bob Stone" },
  ]);
  standin.control.insertRows("notes", [
    { id: NOTE, user_id: ada, title: "Standup" },
    { id: OTHER_NOTE, user_id: bob, title: "Bob's" },
  ]);
});

async function service(signIn = true) {
  if (signIn) await signInPageClient();
  standin.control.clearRequests();
  return import("./share-service");
}

describe("share-note calls", () => {
  it("reads no share, creates one, invites, names the unknown user and removes an invitee", async () => {
    const { readShare, saveShare, removeInvitee } = await service();
    expect(await readShare(NOTE)).toEqual({ ok: true, share: null, notFoundUsernames: [] });
    const created = await saveShare({ note_id: NOTE, access_mode: "only_invited" });
    expect(created).toMatchObject({ ok: true, share: { access_mode: "only_invited" } });

    const invited = await saveShare({
      note_id: NOTE,
      access_mode: "only_invited",
      emails: ["dee@example.com"],
      usernames: ["bob", "ghost"],
    });
    expect(invited).toMatchObject({
      ok: true,
      share: { invited_emails: ["dee@example.com", "bob@example.com"] },
      notFoundUsernames: ["ghost"],
    });
    const removed = await removeInvitee(NOTE, "dee@example.com");
    expect(removed).toMatchObject({ ok: true, share: { invited_emails: ["bob@example.com"] } });

    const requests = standin.control.requests().filter((r) => r.path.includes("share-note"));
    expect(requests.map((r) => `${r.method} ${r.query}`)).toEqual([
      `GET ?note_id=${NOTE}`,
      "POST ",
      "POST ",
      "DELETE ",
    ]);
  });

  it("leaves empty lists out of the body", async () => {
    const { saveShare } = await service();
    await saveShare({ note_id: NOTE, access_mode: "anyone_with_link", emails: [], usernames: [] });
    const [request] = standin.control.requests();
    expect(request.body).toEqual({
      note_id: NOTE,
      access_mode: "anyone_with_link",
    });
  });

  it.each([
    ["another user's note", () => ({}), OTHER_NOTE],
    [
      "a failure status",
      () =>
        standin.control.injectFault({ match: "/functions/v1/share-note", status: 500, body: {} }),
      NOTE,
    ],
  ])("answers not ok for %s", async (_name, arrange, noteId) => {
    const { readShare } = await service();
    arrange();
    expect(await readShare(noteId)).toEqual({ ok: false });
  });

  it("sends nothing without a session", async () => {
    const { readShare } = await service(false);
    expect(await readShare(NOTE)).toEqual({ ok: false });
    expect(standin.control.requests()).toEqual([]);
  });
});

describe("names and earlier shares", () => {
  it("looks names up once per address and reads the user's shares newest first", async () => {
    const { saveShare, lookupParticipants, readOwnShares } = await service();
    await saveShare({ note_id: NOTE, emails: ["bob@example.com", "x@example.com"] });
    const names = await lookupParticipants([
      " BOB@example.com",
      "bob@example.com",
      "x@example.com",
    ]);
    expect([...(names ?? new Map()).entries()]).toEqual([
      ["bob@example.com", { email: "bob@example.com", display_name: "Bob Stone", username: "bob" }],
    ]);
    expect(await lookupParticipants(["nobody@example.com"])).toBeNull();
    expect(await readOwnShares(ada)).toEqual([
      expect.objectContaining({ invited_emails: ["bob@example.com", "x@example.com"] }),
    ]);
  });
});
