import { describe, expect, it } from "vitest";
import {
  addEntries,
  attendeeEntries,
  avatarInitial,
  entryLabel,
  offeredRecent,
  pastedPieces,
  recentAddresses,
  shareLink,
  shownName,
  splitPending,
} from "./share-model";

describe("share entries", () => {
  it.each([
    ["an address, lower-cased and trimmed", [], ["  Ada@Example.COM "], ["ada@example.com"]],
    ["a user name without its @", [], ["@Bob"], ["bob"]],
    ["a user name typed bare", [], ["bob"], ["bob"]],
    ["nothing for blanks or a lone @", ["x"], ["   ", "@", ""], ["x"]],
    ["nothing twice", ["bob"], ["@BOB", "bob"], ["bob"]],
    [
      "a pasted list split at commas, semicolons and white space",
      ["cy@x.org"],
      pastedPieces("ada@x.org, @bob;cy@x.org\n dee@x.org"),
      ["cy@x.org", "ada@x.org", "bob", "dee@x.org"],
    ],
  ])("adds %s", (_name, pending, texts, expected) => {
    expect(addEntries(pending, texts)).toEqual(expected);
  });

  it("labels user names with @ and splits them from addresses in pending order", () => {
    const pending = ["bob", "ada@x.org", "cy", "dee@x.org"];
    expect(pending.map(entryLabel)).toEqual(["@bob", "ada@x.org", "@cy", "dee@x.org"]);
    expect(splitPending(pending)).toEqual({
      emails: ["ada@x.org", "dee@x.org"],
      usernames: ["bob", "cy"],
    });
  });
});

describe("shown names", () => {
  it.each([
    [{ display_name: "  Bob Stone ", username: "bob" }, "Bob Stone", "B"],
    [{ display_name: "  ", username: " bob " }, "@bob", "B"],
    [{ display_name: null, username: "" }, "ada@x.org", "A"],
    [undefined, "ada@x.org", "A"],
  ])("%j shows %s with the letter %s", (participant, name, initial) => {
    expect(shownName("ada@x.org", participant)).toBe(name);
    expect(avatarInitial(name)).toBe(initial);
  });
});

describe("attendeeEntries", () => {
  it("takes both calendar formats, skipping empty, pending, invited and the owner's", () => {
    const attendees = [
      { email: " Ada@X.org " },
      { emailAddress: { address: "BOB@x.org" } },
      { email: "owner@x.org" },
      { email: "pending@x.org" },
      { email: "invited@x.org" },
      { displayName: "No address" },
      { email: "bob@x.org" },
    ];
    expect(attendeeEntries(attendees, ["pending@x.org"], ["Invited@x.org"], "Owner@x.org")).toEqual(
      ["ada@x.org", "bob@x.org"],
    );
  });
});

describe("recent invitees", () => {
  it("takes at most 8 addresses, newest shares first, never the owner's or a repeat", () => {
    const shares = [
      { invited_emails: ["a@x.org", " OWNER@x.org", "b@x.org"] },
      { invited_emails: null },
      { invited_emails: ["A@x.org", "", "c@x.org", "d@x.org", "e@x.org"] },
      { invited_emails: ["f@x.org", "g@x.org", "h@x.org", "i@x.org"] },
    ];
    expect(recentAddresses(shares, "owner@x.org")).toEqual(
      ["a", "b", "c", "d", "e", "f", "g", "h"].map((name) => `${name}@x.org`),
    );
  });

  it("offers only people not pending, not invited and not the owner", () => {
    const recent = ["a@x.org", "b@x.org", "c@x.org", "me@x.org"].map((email) => ({ email }));
    expect(offeredRecent(recent, ["a@x.org"], ["B@x.org"], "ME@x.org")).toEqual([
      { email: "c@x.org" },
    ]);
  });
});

describe("shareLink", () => {
  it("puts the token, encoded, under /shared/ of the web application", () => {
    expect(shareLink("abc123", "https://app.example")).toBe("https://app.example/shared/abc123");
    expect(shareLink("a/b?c#d", "https://app.example")).toBe(
      "https://app.example/shared/a%2Fb%3Fc%23d",
    );
  });
});
