import { FileText, Sparkles, TrendingUp, UserSearch } from "lucide-react";
import { describe, expect, it } from "vitest";
import {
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
  ])("reads %s as %d sections", (_case, value, count) => {
    expect(parseTemplateSections(value)).toHaveLength(count);
  });
});

describe("describeTemplate", () => {
  it.each<[Partial<SummaryTemplate>, string]>([
    [{ sections: [SECTIONS[0]] }, "1 section: Summary"],
    [{ sections: JSON.stringify(SECTIONS) }, "2 sections: Summary, Next steps"],
    [{ sections: [], context: "Weekly planning" }, "Weekly planning"],
    [{ sections: "not json", context: "" }, "Adaptive summary"],
  ])("%j reads %j", (fields, line) => {
    expect(describeTemplate(template("t", fields))).toBe(line);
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
