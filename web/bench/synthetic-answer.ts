// A made-up markdown answer of a given length with every block kind the chat view draws.
const BLOCKS = [
  "## Summary of the discussion",
  "The team agreed on **three priorities** for the quarter and *two open questions*.",
  "- Ship the new onboarding flow with `feature flags` enabled",
  "- [x] Review the [design notes](https://example.com/design)",
  "1. Draft the budget by Friday",
  "> We should keep the scope small until the pilot is over.",
  "",
  "```",
  "const total = items.reduce((sum, item) => sum + item.cost, 0);",
  "```",
  "---",
];

export function syntheticAnswer(length: number): string {
  let text = "";
  for (let index = 0; text.length < length; index++) {
    text += `${BLOCKS[index % BLOCKS.length]}\n`;
  }
  return text.slice(0, length);
}
