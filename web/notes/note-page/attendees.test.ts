// Attendees of both calendar shapes, their response marks and the count text.
import { describe, expect, it } from "vitest";
import { attendeeCountText, attendeeLabel, normalizeAttendee, responseGlyph } from "./attendees";

describe("an attendee", () => {
  it.each([
    [
      "Google's shape",
      { displayName: "Ada", email: "ada@x.io", responseStatus: "accepted", self: true },
      { name: "Ada", address: "ada@x.io", response: "accepted", self: true },
    ],
    [
      "Outlook's shape",
      { emailAddress: { name: "Bob", address: "bob@x.io" }, status: { response: "declined" } },
      { name: "Bob", address: "bob@x.io", response: "declined", self: false },
    ],
    [
      "an address alone",
      { emailAddress: { address: "cy@x.io" } },
      { name: "cy@x.io", address: "cy@x.io", response: "", self: false },
    ],
    ["nothing", {}, { name: "Unknown", address: "", response: "", self: false }],
    [
      "an e-mail before the inner address",
      { email: "d@x.io", emailAddress: { address: "other@x.io" } },
      { name: "d@x.io", address: "d@x.io", response: "", self: false },
    ],
  ])("reads %s", (_case, attendee, shown) => {
    expect(normalizeAttendee(attendee)).toEqual(shown);
  });

  it("marks the user's own entry", () => {
    expect(attendeeLabel(normalizeAttendee({ displayName: "Ada", self: true }))).toBe("Ada (you)");
    expect(attendeeLabel(normalizeAttendee({ displayName: "Bob" }))).toBe("Bob");
  });

  it.each([
    ["accepted", "✓", "green"],
    ["declined", "✗", "red"],
    ["tentative", "?", "amber"],
    ["needsAction", "·", "grey"],
  ])("shows %s as %s", (response, glyph, tone) => {
    expect(responseGlyph(response)).toEqual({ glyph, tone });
  });

  it("shows no mark without a response, and counts", () => {
    expect(responseGlyph("")).toBeNull();
    expect([1, 2, 0].map(attendeeCountText)).toEqual(["1 attendee", "2 attendees", "0 attendees"]);
  });
});
