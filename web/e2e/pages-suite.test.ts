// The shared hooks of a page suite, seen from its tests: each test starts with the browser signed
// out (no page open, nothing stored) and the stand-in reset to the suite's seed, the served pages
// may use the clipboard when the suite asks, and what a page throws is collected for the check
// after the test. The tests run in order: the second sees what the first left behind.
import { describe, expect, it, vi } from "vitest";
import { pagesSuite } from "./pages-suite";
import { PASSWORD } from "./sign-in";

const NARROW = { width: 450, height: 900 };
const SEEDED_NOTE = "00000000-0000-4000-8000-0000000000a1";
const LEFT_NOTE = "00000000-0000-4000-8000-0000000000a2";

describe("a pages suite's shared hooks", () => {
  const suite = pagesSuite(NARROW, {
    clipboard: true,
    seed: ({ control }) => {
      const { id } = control.addUser({ email: "ada@example.com", password: PASSWORD });
      control.insertRows("notes", [{ id: SEEDED_NOTE, user_id: id, title: "Seeded" }]);
    },
  });
  const noteIds = () => suite.standin.control.rows("notes").map((row) => row.id);

  it("starts from the seed; a test leaves a row, a stored key and an open page behind", async () => {
    expect(noteIds()).toEqual([SEEDED_NOTE]);
    const [{ user_id }] = suite.standin.control.rows("notes");
    suite.standin.control.insertRows("notes", [{ id: LEFT_NOTE, user_id, title: "Left" }]);
    const page = await suite.session.open("/login");
    await page.evaluate(() => localStorage.setItem("left-behind", "yes"));
    expect(suite.session.chromium.context.pages()).toHaveLength(1);
  });

  it("finds none of it in the next test, and may use the clipboard", async () => {
    expect(noteIds()).toEqual([SEEDED_NOTE]);
    expect(suite.session.chromium.context.pages()).toEqual([]);
    const page = await suite.session.open("/login");
    expect(await page.evaluate(() => localStorage.getItem("left-behind"))).toBeNull();
    expect(page.viewportSize()).toEqual(NARROW);
    await page.evaluate(() => navigator.clipboard.writeText("copied"));
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe("copied");
  });

  it("collects what a page throws for the check after the test", async () => {
    const page = await suite.session.open("/login");
    await page.evaluate(() =>
      setTimeout(() => {
        throw new Error("thrown on purpose");
      }),
    );
    await vi.waitFor(() =>
      expect(suite.session.failures).toEqual(["page error: thrown on purpose"]),
    );
    // The check after the test would fail on it: the error is taken back here.
    suite.session.failures.length = 0;
  });
});
