import { FileText, Sparkles, TrendingUp, UserSearch } from "lucide-react";
import { describe, expect, it, vi } from "vitest";
import {
  checkedTemplate,
  describeTemplate,
  emptyTemplateForm,
  filterTemplates,
  groupTemplates,
  parseTemplateSections,
  presentCategories,
  sectionsToStore,
  sortTemplatesForDisplay,
  templateFormFields,
  templateIcon,
  toggledDefault,
  toggledStars,
  type SummaryTemplate,
} from "./template-model";

const ME = "me";
const template = (id: string, fields: Partial<SummaryTemplate> = {}): SummaryTemplate => ({
  id,
  user_id: null,
  name: id,
  category: "general",
  context: null,
  sections: [],
  ...fields,
});
const ids = (templates: SummaryTemplate[]) => templates.map((item) => item.id);
const SECTIONS = [
  { title: "Summary", description: "what happened" },
  { title: "Next steps", description: "who does what" },
];

describe("parseTemplateSections", () => {
  it.each<[string, unknown, number]>([
    ["an array", SECTIONS, 2],
    ["an array as JSON text", JSON.stringify(SECTIONS), 2],
    ["a JSON object as text", '{"title":"x"}', 0],
    ["an object", { title: "x" }, 0],
    ["broken text", "[{", 0],
    ["an empty text", "", 0],
    ["null", null, 0],
    ["a list holding null", [null], 0],
    ["an untitled section beside a titled one", [{ description: "x" }, SECTIONS[0]], 1],
    ["a section whose title is a number", [{ title: 3, description: "x" }], 0],
    ["a section without description", [{ title: "Wins" }], 1],
    ["a list as text holding null", "[null]", 0],
  ])("reads %s as %d sections", (_case, value, count) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    expect(parseTemplateSections(value)).toHaveLength(count);
    warn.mockRestore();
  });

  it("reads a missing description as empty", () => {
    expect(parseTemplateSections([{ title: "Wins", description: null }])).toEqual([
      { title: "Wins", description: "" },
    ]);
  });
});

describe("checkedTemplate", () => {
  it("keeps the well-formed sections as a list and names the template in one log line", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const stored = template("t7", {
      sections: JSON.stringify([null, SECTIONS[1], { title: null }]),
    });
    const checked = checkedTemplate(stored);
    expect(checked).toEqual({ ...stored, sections: [SECTIONS[1]] });
    expect(warn).toHaveBeenCalledTimes(1);
    expect(warn.mock.calls[0][0]).toBe(
      "[records] summary_templates t7: dropped 2 of 3 malformed entries",
    );
    expect(describeTemplate(checked)).toBe("1 section: Next steps");
    expect(() => sectionsToStore(templateFormFields(checked).sections)).not.toThrow();
    warn.mockRestore();
  });
});

describe("describeTemplate", () => {
  it.each<[Partial<SummaryTemplate>, string]>([
    [{ sections: [SECTIONS[0]] }, "1 section: Summary"],
    [{ sections: JSON.stringify(SECTIONS) }, "2 sections: Summary, Next steps"],
    [{ sections: [], context: "Weekly planning" }, "Weekly planning"],
    [{ sections: "not json", context: "" }, "Adaptive summary"],
    [{ sections: [null], context: "Plain" }, "Plain"],
    [{ sections: [null, SECTIONS[0]] }, "1 section: Summary"],
  ])("%j reads %j", (fields, line) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    expect(describeTemplate(template("t", fields))).toBe(line);
    warn.mockRestore();
  });
});

describe("templateIcon", () => {
  it.each([
    [{ name: "Adaptive Summary", category: "sales" }, Sparkles],
    [{ name: "adaptive summary", category: "sales" }, TrendingUp],
    [{ name: "x", category: "recruiting" }, UserSearch],
    [{ name: "x", category: "astrology" }, FileText],
  ])("%j", (fields, icon) => {
    expect(templateIcon(fields)).toBe(icon);
  });
});

describe("presentCategories and filterTemplates", () => {
  const list = [
    template("pitch", { category: "sales", name: "Pitch" }),
    template("retro", { category: "meeting", name: "Retro", context: "What went well" }),
    template("standup", { category: "meeting", name: "Standup" }),
  ];

  it("lists used categories in the table's order; none for no templates", () => {
    expect(presentCategories(list)).toEqual(["meeting", "sales"]);
    expect(presentCategories([])).toEqual([]);
  });

  it.each([
    ["all", "", ["pitch", "retro", "standup"]],
    ["all", "   ", ["pitch", "retro", "standup"]],
    ["all", "sales", ["pitch"]],
    ["all", "WENT", ["retro"]],
    ["meeting", "", ["retro", "standup"]],
    ["meeting", "pitch", []],
    ["all", " retro", []],
  ])("category %j and query %j keep %j", (category, query, expected) => {
    expect(ids(filterTemplates(list, category, query))).toEqual(expected);
  });
});

describe("display order and groups", () => {
  const list = [
    template("built-in"),
    template("own-plain", { user_id: ME }),
    template("own-starred", { user_id: ME }),
    template("built-in-starred"),
    template("own-default", { user_id: ME }),
  ];
  const prefs = {
    defaultTemplateId: "own-default",
    starredIds: ["built-in-starred", "own-starred", "deleted"],
  };

  it("puts the default first, then starred, otherwise the loaded order", () => {
    expect(ids(sortTemplatesForDisplay(list, prefs))).toEqual([
      "own-default",
      "own-starred",
      "built-in-starred",
      "built-in",
      "own-plain",
    ]);
  });

  it("recommends built-in and marked own templates; 'mine' never holds a built-in", () => {
    const groups = groupTemplates(list, ME, prefs);
    expect(ids(groups.recommended)).toEqual([
      "built-in",
      "own-starred",
      "built-in-starred",
      "own-default",
    ]);
    expect(ids(groups.mine)).toEqual(["own-plain", "own-starred", "own-default"]);
  });

  it("knows no own templates without a user id", () => {
    expect(groupTemplates(list, null, prefs).mine).toEqual([]);
  });
});

describe("preference toggles and stored sections", () => {
  it("appends a new star at the end and removes a present one", () => {
    expect(toggledStars(["a", "b"], "c")).toEqual(["a", "b", "c"]);
    expect(toggledStars(["a", "b"], "a")).toEqual(["b"]);
  });

  it("clears the default when toggled on it and replaces it otherwise", () => {
    expect(toggledDefault("a", "a")).toBeNull();
    expect(toggledDefault("a", "b")).toBe("b");
  });

  it("drops sections whose title is blank, keeping the rest as typed", () => {
    expect(
      sectionsToStore([
        { title: " Goals ", description: " why " },
        { title: "  ", description: "lost" },
      ]),
    ).toEqual([{ title: " Goals ", description: " why " }]);
  });
});

describe("the template form's fields", () => {
  it("start general with one blank section", () => {
    expect(emptyTemplateForm()).toEqual({
      name: "",
      category: "general",
      context: "",
      sections: [{ title: "", description: "" }],
    });
  });

  it("take a stored template's values, a missing context as blank and stored sections parsed", () => {
    expect(
      templateFormFields(
        template("t", {
          name: "Retro",
          category: "meeting",
          context: null,
          sections: '[{"title":"Wins","description":"what went well"}]',
        }),
      ),
    ).toEqual({
      name: "Retro",
      category: "meeting",
      context: "",
      sections: [{ title: "Wins", description: "what went well" }],
    });
  });
});
